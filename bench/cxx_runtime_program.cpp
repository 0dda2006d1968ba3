// A program on the C++ runtime that does nothing else: what any program of the project
// pays to start before its own libraries and its own set-up, beside /bin/true in
// bench_user_paths. It names no standard stream (naming one sets the streams up at the
// start of every process that does) and asks the runtime one question, so it is linked to
// it.
#include <exception>

int main() { return std::uncaught_exceptions(); }
