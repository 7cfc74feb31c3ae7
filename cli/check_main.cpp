/*
 * Runs CheckCommand on the arguments and the standard streams, and returns its status as the exit
 * code once the closing wait is over.
 */
#include "CheckCommand.h"
#include "Console.h"

#include <iostream>

int main(int argc, char* argv[]) {
    std::ios::sync_with_stdio(false);
    const quorvel::cli::ConsoleText console;
    const int status =
        quorvel::cli::CheckCommand(quorvel::cli::Utf8Arguments(argc, argv), std::cout, std::cerr,
                                   quorvel::cli::StandardErrorIsTerminal());
    quorvel::cli::WaitBeforeClosingWhenStartedFromExplorer();
    return status;
}
