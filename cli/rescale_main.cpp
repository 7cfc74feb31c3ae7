#include "RescaleCommand.h"

#include <iostream>

int main(int argc, char* argv[]) {
    return quorvel::cli::RescaleCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                        std::cerr);
}
