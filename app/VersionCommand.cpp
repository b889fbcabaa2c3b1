/*
 * Prints the product title as one line on standard output.
 */
#include "VersionCommand.h"

#include "ProductVersion.h"

#include <iostream>

int RunVersionCommand()
{
    std::cout << Product::Title << std::endl;
    return 0;
}
