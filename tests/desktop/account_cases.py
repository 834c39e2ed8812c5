"""Cases of the account: its commands, the account dialog as a user drives it,
sign-ins whose code exchange is answered with something else than a token
answer, and two computers syncing, among the fake account service and a test
browser."""
import json
import os
import re
import subprocess
from urllib.parse import parse_qsl, urlsplit

from account_world import SHIPPED_ACCOUNT_ORIGIN, AccountService, Computer
from harness import TIMEOUT, ACCOUNT, PAGE, Case, expect, expect_ok, follow, press_keys, write_file, wait_for
from listener_intruders import Intruders
from test_browser import visit


def case_account_commands(c):
    # An unlocked keyring in this case's session bus, with the case's home.
    subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="pw", env=c.env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True, timeout=30, check=True)
    status, lines = c.run("account_commands.js", libs=PAGE)
    expect_ok(status, lines)


def run_account(computer, script, consts, on_mark, timeout=TIMEOUT * 2):
    """Runs an account case in the computer's application: real key presses and
    typing that the page asks for ("KEYS k1 k2", "TYPE text"), and its steps
    ("MARK name"), which on_mark carries out before the page is answered."""
    c = computer.case
    acks = os.path.join(c.tmp, "acks")
    os.makedirs(acks, exist_ok=True)
    env = dict(c.env, TQ_TEST_SCRIPT=c.compose(script, ACCOUNT, dict(consts, ACKS=acks)))
    proc = subprocess.Popen([c.host], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def on_line(line):
        if line.startswith("KEYS "):
            press_keys(line.split()[1:])
        elif line.startswith("TYPE "):
            subprocess.run(["xdotool", "type", "--delay", "60", "--", line[5:]], check=True, timeout=60)
        elif line.startswith("MARK "):
            on_mark(line[5:])
            write_file(os.path.join(acks, line[5:]), b"")

    status, lines = follow(proc, on_line, timeout, script)
    expect_ok(status, lines)


def with_account_world(computers):
    """A case among the fake account service and this many computers (the first
    one in the case's own home)."""
    def wrap(body):
        def case(c):
            service = AccountService()
            made = []
            try:
                for i in range(computers):
                    made.append(Computer(c if i == 0 else Case(c.host, c.app, c.cases), service, c.cases))
                body(service, *made)
            finally:
                for m in made:
                    m.close()
                service.close()
        return case
    return wrap


USER = {"userId": "user-1", "app": "tq-orvane"}
SECRET_FIELDS = ["refreshToken", "displayName", "userId", "vaultKey", "vaultId"]


def stored_account(computer, service):
    """The account kept in the computer's keyring, checked against the service's vault."""
    text = computer.secret()
    expect(text is not None, "no account in the keyring")
    secret = json.loads(text)
    vault = service.control("/state", USER)["vault"]
    expect(list(secret) == SECRET_FIELDS, f"keyring item fields {list(secret)}")
    expect(secret["displayName"] == "Test User" and secret["userId"] == "user-1", "keyring item account")
    expect(len(secret["vaultKey"]) == 43 and vault and secret["vaultId"] == vault["id"], "keyring item vault")
    return secret


def check_sign_ins(entries):
    """Each authorize URL that the opener was given: the shipped origin, the query in its order."""
    for e in entries:
        expect(e["url"].startswith(SHIPPED_ACCOUNT_ORIGIN + "/app/authorize?"), f"opened {e['url']}")
        q = parse_qsl(urlsplit(e["url"]).query, keep_blank_values=True)
        expect([k for k, _ in q] == ["app", "redirect_uri", "state", "code_challenge", "code_challenge_method",
                                     "device"], f"authorize query {q}")
        q = dict(q)
        expect(q["app"] == "tq-orvane" and q["code_challenge_method"] == "S256" and q["device"] != "",
               f"authorize query {q}")
        expect(re.fullmatch(r"http://127\.0\.0\.1:\d+/callback", q["redirect_uri"]) is not None, q["redirect_uri"])
        expect(len(q["state"]) == 22 and len(q["code_challenge"]) == 43, f"state and challenge {q}")
        if not e.get("held"):
            # The browser followed the service's redirect to the listener, which answered its page.
            expect(e.get("status") == 200 and e["final"].startswith(q["redirect_uri"] + "?")
                   and "You can go back to the app." in e.get("page", ""), f"the browser's visit {e}")
    ports = [dict(parse_qsl(urlsplit(e["url"]).query))["redirect_uri"] for e in entries]
    expect(len(set(ports)) == len(ports), f"listeners shared a port: {ports}")


# 200 answers of the settings that cannot be read: (what, body, content type).
UNREADABLE_SETTINGS = [
    ("JSON cut short", '{"data": {"v": 1, "vid": "v_', "application/json"),
    ("a proxy's HTML page", "<!doctype html><title>Sign in to the proxy</title>", "text/html"),
    ("an empty body", "", "application/json"),
]


@with_account_world(1)
def case_account_dialog(service, pc):
    seen = {}

    def visited():
        return [e for e in pc.browsed() if not e.get("held")]

    def held():
        return [e for e in pc.browsed() if e.get("held")]

    def on_mark(name):
        if name == "browser-idle":
            pc.hold_browser(True)
        elif name == "browser-opened":
            wait_for(lambda: any(e.get("held") for e in pc.browsed()), "the browser window left alone")
        elif name == "browser-deny":
            pc.hold_browser(False)
            service.control("/deny-authorize", {"error": "access_denied"})
        elif name == "browser-finished":
            wait_for(lambda: len(visited()) == 1, "the refused sign-in in the browser")
            expect("?error=access_denied&state=" in visited()[0].get("final", ""), f"refused: {visited()[0]}")
        elif name == "browser-late":
            # The browser comes back late; other local programs talk to the listener first.
            wait_for(lambda: len(held()) == 2, "the second browser window left alone")
            pc.hold_browser(False)
            url = held()[-1]["url"]
            redirect = dict(parse_qsl(urlsplit(url).query))["redirect_uri"]
            with Intruders(urlsplit(redirect).port) as intruders:
                seen["late"] = visit(url, SHIPPED_ACCOUNT_ORIGIN, service.origin)
            expect(intruders.answers == ["HTTP/1.1 200 OK"] * len(intruders.answers),
                   f"the forged callbacks were answered {intruders.answers}")
            late = seen["late"]
            expect(late.get("status") == 200 and late.get("final", "").startswith(redirect + "?code=")
                   and "You can go back to the app." in late.get("page", ""), f"the late browser's visit {late}")
        elif name == "keyring-ready":
            seen["first"] = stored_account(pc, service)
            envelope = service.control("/state", USER)["settings"]
            expect(envelope and envelope["vid"] == seen["first"]["vaultId"], f"uploaded settings {envelope}")
        elif name == "browser-account-page":
            wait_for(lambda: any(e["url"].rstrip("/") == SHIPPED_ACCOUNT_ORIGIN for e in visited()), "the account page")
            page = [e for e in visited() if e["url"].rstrip("/") == SHIPPED_ACCOUNT_ORIGIN][0]
            expect(page.get("status") == 200, f"the account page {page}")
        elif name in ("offline", "online"):
            service.control("/offline", {"on": name == "offline"})
        elif name == "reset-vault":
            service.control("/reset-vault", {"userId": "user-1"})
        elif name == "vault-again":
            seen["again"] = stored_account(pc, service)
            expect(seen["again"]["vaultId"] != seen["first"]["vaultId"], "the new vault kept the old id")
            expect(seen["again"]["vaultKey"] != seen["first"]["vaultKey"], "the new passphrase kept the old key")
        elif name == "signed-out":
            expect(pc.secret() is None, "the keyring still holds the account after signing out")
            logouts = [r for r in service.control("/requests") if r["path"] == "/api/logout" and r["method"] == "POST"]
            expect(len(logouts) == 1 and (logouts[0]["authorization"] or "").startswith("Bearer "), f"logouts {logouts}")
        elif name == "unlocked":
            secret = stored_account(pc, service)
            expect(secret["vaultKey"] == seen["again"]["vaultKey"], "unlocking derived another key")
            expect(secret["refreshToken"] != seen["again"]["refreshToken"], "the new sign-in kept the old session")
        elif name.startswith("unreadable-"):
            _, body, content_type = UNREADABLE_SETTINGS[int(name[len("unreadable-"):])]
            service.control("/fail", {"method": "GET", "path": "/api/settings/", "status": 200, "body": body,
                                      "contentType": content_type})
        elif name == "tamper":
            # The key survived the unreadable answers.
            expect(stored_account(pc, service)["vaultKey"] == seen["again"]["vaultKey"], "the sync key was lost")
            service.control("/tamper-settings", USER)
        elif name == "key-dropped":
            secret = json.loads(pc.secret() or "null")
            expect(secret and "vaultKey" not in secret and "vaultId" not in secret, "the keyring still holds the sync key")

    run_account(pc, "account_dialog.js", {"UNREADABLE": [what for what, _, _ in UNREADABLE_SETTINGS]}, on_mark)
    expect(pc.secret() is None, "the keyring still holds the account at the end")
    entries = pc.browsed()
    sign_ins = [e for e in entries if "/app/authorize?" in e["url"]]
    expect([bool(e.get("held")) for e in sign_ins] == [True, False, True, False], f"sign-ins {entries}")
    check_sign_ins(sign_ins)
    expect(all(e["final"].startswith(dict(parse_qsl(urlsplit(e["url"]).query))["redirect_uri"] + "?code=")
               for e in sign_ins[3:]), "a completed sign-in carried no code")
    expect(len(entries) == 5, f"the browser was given {[e['url'] for e in entries]}")
    expect(all(e["inherited"] == [] for e in entries), f"the browser inherited {entries[0]['inherited']}")
    # Every request to the service's interface came from the application's page.
    origins = {r["origin"] for r in service.control("/requests") if r["path"].startswith("/api/")}
    expect(origins == {"tqorvane://localhost"}, f"requests came from {origins}")


@with_account_world(2)
def case_account_sync(service, first, second):
    envelopes = []

    def on_mark(name):
        expect(name == "pushed", "step " + name)
        envelope = service.control("/state", USER)["settings"]
        expect(envelope and envelope not in envelopes, f"no new settings uploaded: {envelope}")
        expect(not any(w in json.dumps(envelope) for w in ("matrix", "miami", "dark", "light")),
               "the uploaded settings are readable")
        envelopes.append(envelope)

    run_account(first, "account_sync.js", {"ROLE": "first"}, on_mark, timeout=TIMEOUT * 3 // 2)
    run_account(second, "account_sync.js", {"ROLE": "second"}, on_mark, timeout=TIMEOUT * 3 // 2)
    a, b = stored_account(first, service), stored_account(second, service)
    # The first run's web view helpers are gone before the application starts again there.
    wait_for(lambda: not first.web_processes(), "the first run's web processes to end", 30)
    run_account(first, "account_sync.js", {"ROLE": "back"}, on_mark, timeout=TIMEOUT * 3 // 2)
    expect(stored_account(first, service) != a, "the first computer's restart did not refresh its session")
    expect(a["vaultKey"] == b["vaultKey"], "the two computers hold different sync keys")
    expect(a["refreshToken"] != b["refreshToken"], "the two computers share a session")
    for pc in (first, second):
        entries = pc.browsed()
        expect(len(entries) == 1, f"the browser was given {entries}")
        check_sign_ins(entries)


# 200 answers of the code exchange that are no token answer: (what, body, content type, the dialog's note).
NOT_TOKEN_ANSWERS = [
    ("a proxy's login page", "<!doctype html><title>Proxy sign-in</title><form method=post></form>", "text/html",
     "Request failed (200)"),
    ("JSON without the user", {"access_token": "at", "refresh_token": "rt", "expires_in": 3600}, None,
     "Request failed (200)"),
    ("JSON without the tokens", {"expires_in": 3600, "user": {"id": "user-1", "displayName": "Test User"}}, None,
     "Request failed (200)"),
    ("a user that is a text", {"access_token": "at", "refresh_token": "rt", "expires_in": 3600, "user": "user-1"},
     None, "Request failed (200)"),
    ("an empty access token", {"access_token": "", "refresh_token": "rt", "expires_in": 3600,
                               "user": {"id": "user-1", "displayName": "Test User"}}, None, "Request failed (200)"),
    # JSON reads 1e999 as Infinity: a token that would never expire.
    ("a lifetime of 1e999", '{"access_token": "at", "refresh_token": "rt", "expires_in": 1e999, '
                            '"user": {"id": "user-1", "displayName": "Test User"}}', "application/json",
     "Request failed (200)"),
    ("an error text", {"error": "proxy_login_required"}, None, "proxy_login_required"),
]


@with_account_world(1)
def case_account_token_answers(service, pc):
    def on_mark(name):
        expect(pc.secret() is None, f"the keyring holds an account at {name}")
        if name.startswith("answer-"):
            _, body, content_type, _ = NOT_TOKEN_ANSWERS[int(name[len("answer-"):])]
            service.control("/fail", {"path": "/api/token", "status": 200, "body": body, "contentType": content_type})
        elif name == "answered":
            exchanges = [r for r in service.control("/requests")
                         if r["path"] == "/api/token" and r["method"] == "POST"]
            expect(len(exchanges) == len(NOT_TOKEN_ANSWERS), f"{len(exchanges)} code exchanges")

    cases = [{"name": what, "note": note} for what, _, _, note in NOT_TOKEN_ANSWERS]
    run_account(pc, "account_token_answers.js", {"CASES": cases}, on_mark)
    expect(pc.secret() is None, "the keyring still holds the account at the end")
    sign_ins = [e for e in pc.browsed() if "/app/authorize?" in e["url"]]
    expect(len(sign_ins) == len(NOT_TOKEN_ANSWERS) + 1, f"sign-ins {sign_ins}")
    check_sign_ins(sign_ins)
