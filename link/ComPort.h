#pragma once
// Serial port layer: plain functions over POSIX termios. Every call runs to
// completion on the calling thread and waits in slices of at most 200 ms.
// Ports are kept in ten slots; all functions return a result code, 0 = success.
#include <cstdint>
#include <string>

constexpr unsigned COM_OK = 0;
constexpr unsigned COM_ERR_SYSTEM = 0x200;   // a system call on the open port failed
constexpr unsigned COM_ERR_NOT_OPEN = 0x201; // slot out of range, not initialised or free
constexpr unsigned COM_ERR_MODE = 0x204;     // mode text invalid
constexpr unsigned COM_ERR_ARGUMENT = 0x205; // purge side not 0 or 1
constexpr unsigned COM_ERR_OPEN = 0x206;     // the device cannot be opened (missing, in use)
constexpr unsigned COM_ERR_NO_SLOT = 0x207;  // all slots are in use
constexpr unsigned COM_ERR_SETUP = 0x300;    // queue size 0, or the port refused its settings
constexpr unsigned COM_ERR_TIMEOUT = 0x301;  // read or drain time-out
constexpr unsigned COM_ERR_HANGUP = 0x302;   // the line hung up: the device went away

constexpr int COM_SLOT_COUNT = 10;
constexpr int COM_INVALID_HANDLE = -1;

// The device of port number n: $KORVANE_COMn when set and not empty, else
// /dev/ttyS<n-1>; empty for port 0.
std::string ComPortPath(unsigned nPort);

void ComInit();
// File descriptor of the slot, COM_INVALID_HANDLE when free, out of range or
// before ComInit.
int ComGetHandle(int nSlot);

// Mode text: data bits '4'..'8', parity E/M/N/O (either case), stop bits 1/2,
// e.g. "8n1". Data bits that termios cannot set (4) give COM_ERR_SETUP.
// The port is opened raw, without flow control, exclusive to this program.
unsigned ComOpen(int* pSlot, unsigned nPort, unsigned nBaud, const char* pszMode, unsigned nQueueSize);
// The system's error number of the last ComOpen that failed on the device
// (open, lock or settings); 0 when it failed before touching it.
int ComLastOpenError();
unsigned ComClose(int nSlot);
// Hands the bytes to the port; what the device does not take at once is sent
// by ComWaitSent.
unsigned ComWrite(int nSlot, const void* pData, unsigned nCount);
unsigned ComWaitSent(int nSlot, unsigned nTimeoutMs);
// Reads exactly nCount bytes; the time-out runs from the call or from the last
// byte received. *pReceived counts the bytes also on time-out. A line that
// hung up (an unplugged adapter, a closed pseudo-terminal) ends the read at
// once with COM_ERR_HANGUP; ComWrite, ComWaitSent and ComPurge report it too.
unsigned ComRead(int nSlot, void* pBuffer, unsigned nCount, unsigned* pReceived, unsigned nTimeoutMs);
// The first byte with its own time-out, then the rest with the gap time-out.
unsigned ComReadTimed(int nSlot, void* pBuffer, unsigned nCount, unsigned* pReceived, unsigned nFirstMs,
                      unsigned nGapMs);
// Side 0 discards the output, 1 the input.
unsigned ComPurge(int nSlot, unsigned nSide);
// The number of received bytes waiting to be read, without waiting.
unsigned ComBytesWaiting(int nSlot, unsigned* pCount);
// Whether every byte written has been handed to the device (it leaves the
// device's own queue without further calls); false for a slot not open.
bool ComAllHandedOver(int nSlot);
// Waits until at least nCount received bytes wait to be read, or the time
// is up (COM_ERR_TIMEOUT); nothing is read. nByteMicros, the time a byte
// takes on the line, lets it sleep until the missing bytes are due rather
// than look again and again.
unsigned ComWaitForBytes(int nSlot, unsigned nCount, unsigned nTimeoutMs, unsigned nByteMicros);

// The driver's view of the one analyser port: "8n1", queue size 1200.
int OpenDevicePort(unsigned nPort, unsigned nBaud);
unsigned CloseDevicePort(int nSlot);
unsigned PurgeDevicePort();

// Tests: closes every slot and returns the layer to its state at start.
void ComResetForTests();
