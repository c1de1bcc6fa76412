// Headless self-check of the toolkit: one summary line, exit code 0 or 1.
#include <iostream>

#include "self_check.hpp"

int main() {
    return veltrin::selfcheck::run(std::cout, std::cerr);
}
