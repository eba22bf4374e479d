#pragma once
// The leak checker's settings built into every program of the address-sanitizer build (the game
// and the test programs); ASAN_OPTIONS adds to them and wins over them.
//
// intercept_tls_get_addr=0: the checker keeps no records of the dynamic thread-local blocks it
// sees handed out by __tls_get_addr. It guesses each block's extent from a header an older C
// library put before it; with this one, a block that happens to start 16 bytes past a page
// boundary yields a made-up range, and the tracer that scans every thread at exit dies reading
// it ("Tracer caught signal 11 ... LeakSanitizer has encountered a fatal error"). The graphics
// driver's threads, alive until the process ends, hold such blocks, so the failure came and went
// with the heap's layout. Nothing goes unscanned without the records: each thread's static block
// and descriptor are scanned, the descriptor leads to the thread's table of its dynamic blocks,
// and they are heap blocks the scan follows from there; a block referenced only from thread-local
// storage still reads as reachable, and a leak of our own code is reported as before.

namespace XK {

inline constexpr const char* kLeakCheckOptions = "intercept_tls_get_addr=0";

} // namespace XK
