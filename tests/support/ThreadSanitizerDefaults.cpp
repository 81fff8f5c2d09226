// In the ThreadSanitizer build: the C library calls that the cpp-httplib server library itself makes are not checked.
// The library comes from the system without instrumentation, so its own synchronisation is partly invisible and
// its copies and comparisons inside its worker threads are reported as races that are none of ours. Calls it makes
// into test code (handlers) stay checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libcpp-httplib.so\n"; }
#endif
