#pragma once
// The protocol driver: the one entry to the analyser. A caller passes a
// command code with its buffer and gets DEV_PENDING until the exchange has
// ended; it calls again with the same arguments (next timer tick or a short
// loop) until a final result comes back. A step machine opens the port on
// first use, sends, waits for the output, reads with time-outs, checks length
// and checksum and resends on failure. No thread, no lock: one caller at a time.
#include "link/DevCommands.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint8_t DEV_PENDING = 0;    // call again with the same arguments
constexpr uint8_t DEV_DONE = 1;       // good answer, or local command done
constexpr uint8_t DEV_PORT_ERROR = 2; // opening or closing the port failed
constexpr uint8_t DEV_BAD_ANSWER = 3; // fourth wrong answer in a row, or an answer the buffer cannot hold
constexpr uint8_t DEV_NO_ANSWER = 4;  // no complete answer to three sends

// nBufferSize is the size of pBuffer: the driver never reads or writes past
// it. An answer (or a command-7 chunk) that would not fit ends the exchange
// with DEV_BAD_ANSWER before anything is sent.
uint8_t DevExecute(uint8_t nCommand, void* pBuffer, uint32_t nLen, uint32_t nBaud, uint8_t nPort,
                   std::size_t nBufferSize);

template <std::size_t N>
uint8_t DevExecute(uint8_t nCommand, uint8_t (&abBuffer)[N], uint32_t nLen, uint32_t nBaud, uint8_t nPort)
{
    return DevExecute(nCommand, abBuffer, nLen, nBaud, nPort, N);
}

// Step 0, receive position 0, then both sides of the port purged: abandons
// an exchange.
void DevResetAndPurge();
// Purges both sides of the port; the state stays.
void DevPurge();
void DevClearReadPosition();
// Download progress of command 7.
uint32_t DevGetReadCount();
uint32_t DevGetReadStart();
// While the driver awaits an answer (its request sent): how many of its
// bytes the port has received so far (nothing is read), and how many it
// awaits. Both 0 when it awaits none, so that a call would not wait on the
// line for an answer.
void DevAnswerProgress(uint32_t* pReceived, uint32_t* pExpected);
// Waits at most nMs for the rest of the answer the driver awaits; returns at
// once when it awaits none.
void DevWaitForAnswer(unsigned nMs);
// Last mode byte sent (AMODE_...).
uint8_t DevGetMode();
// Set by every good answer; the main timer reads and clears it.
bool DevGetAnswered();
void DevClearAnswered();
// The line hung up (the analyser went away) and the device could not be
// opened again since; every exchange tries again.
bool DevLineLost();
// The last exchange that went to its end got no good answer: nothing after
// three sends, or a wrong answer to every one. Cleared by a good answer.
bool DevGaveUp();

// Texts of the port error boxes (at most 259 bytes each are kept).
void DevSetOpenErrorCaption(const char* pszText);
void DevSetCloseErrorCaption(const char* pszText);
void DevSetPortErrorText(const char* pszText);
// The text of the open-error box: the port error text, the device and the
// system's reason, and for a refused access what the user needs.
std::string DevOpenFailureText(const std::string& strText, const std::string& strPath, int nError);

// Flags of the port error boxes.
enum DevMessageFlags : unsigned
{
    DEV_MB_OK = 0x0,      // one OK button
    DEV_MB_TOPMOST = 0x1, // above every window, no owner
};
// The application routes the driver's boxes into its message boxes; without
// a handler they go to standard error. The handler returns the button pressed.
using DevMessageHandler = int (*)(const char* pszText, const char* pszCaption, unsigned nFlags);
void DevSetMessageHandler(DevMessageHandler pfnHandler);

// Tests: closes the port and returns every driver value to its start state
// (handler, texts and request values included).
void DevResetForTests();
