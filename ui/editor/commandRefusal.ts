// An editing command that cannot act, and says why: its message is a
// sentence for the status line. The document stays as it was.
export class CommandRefusal extends Error {
  constructor(message: string) {
    super(message);
    this.name = "CommandRefusal";
  }
}
