/* The DLL's entry point. The library keeps no state, so there is nothing to
 * set up or tear down; this stands in for the C runtime's DLL start-up code,
 * which would bring heap, stdio and lock functions the library never uses
 * into the import table. */
#include <windows.h>

BOOL WINAPI BrimvaleDllEntry(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    return TRUE;
}
