// The precompiled header of the test binaries is built with this file: GoogleTest and the
// standard headers the tests share, parsed once instead of once a test file.
