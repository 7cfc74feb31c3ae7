#include "Console.h"
#include "ProgressLine.h"
#include "RescaleCommand.h"
#include "TemporaryFile.h"

#include <iostream>

int main(int argc, char* argv[]) {
    const quorvel::cli::ConsoleText console;
    // The progress line goes with the temporary files: the program ends as
    // the interrupt would have ended it, with nothing of it left behind.
    quorvel::TemporaryFile::RemoveOnInterrupt(&quorvel::cli::EraseProgressAfterInterrupt);
    const int status =
        quorvel::cli::RescaleCommand(quorvel::cli::Utf8Arguments(argc, argv), std::cout, std::cerr,
                                     quorvel::cli::StandardErrorIsTerminal());
    quorvel::cli::WaitBeforeClosingWhenStartedFromExplorer();
    return status;
}
