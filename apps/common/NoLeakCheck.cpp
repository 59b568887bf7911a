// Linked into the sanitizer builds of the programs that load the system's GL driver. The GL
// loader opens and closes the driver itself, and what the driver keeps until exit is then
// reported as leaks in an unknown module that no suppression can name. The game library's own
// tests keep leak checking.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}
