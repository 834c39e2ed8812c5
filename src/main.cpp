/*
 * Hands the command-line arguments to the application's entry point and does nothing else.
 */
#include "app/shell.h"

int main(int argc, char** argv) { tq::app_main(argc, argv); }
