#include "Console.h"
#include "RescaleCommand.h"

#include <iostream>

int main(int argc, char* argv[]) {
    const quorvel::cli::ConsoleText console;
    return quorvel::cli::RescaleCommand(quorvel::cli::Utf8Arguments(argc, argv), std::cout,
                                        std::cerr);
}
