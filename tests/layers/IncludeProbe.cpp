// One translation unit that includes the single header its target names (INCLUDE_PROBE_HEADER),
// compiled with only the include roots of the library the target links. The layering tests build
// these targets one by one: an allowed include must compile, a forbidden one must not be found.
#include INCLUDE_PROBE_HEADER

int IncludeProbeAnchor() {
    return 0;
}
