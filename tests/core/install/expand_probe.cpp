// A program of a driver package that the installation starts: it adds a line to
// "expanded.log" in its current directory, so a test sees that, where and how often it ran.
#include <fstream>

int main() {
    std::ofstream("expanded.log", std::ios::app) << "ran\n";
    return 0;
}
