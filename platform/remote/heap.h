// How the server's request memory maps onto the C library's allocator (glibc's
// malloc), so that what a request is charged is what the process holds for it
// and what it frees goes back to the system:
//  - blocks of kMapThreshold bytes or more are mapped on their own and unmapped
//    when freed (the threshold is fixed: glibc would otherwise raise it after each
//    large free and keep later large blocks in its heaps); the pages of such a
//    block that were never written cost no memory; a large answer's text is
//    the exception: once sent, its block is set aside (up to kKeptTexts in
//    all) for the next large answer to be written into pages already resident
//    (SetTextAside, ReserveText), charged to that call as a new block would be;
//  - smaller blocks come from per-thread heaps, which keep what is freed: after
//    a call with a large request or answer ReturnFreeMemory hands those pages
//    back, once its answer has left; what is freed at the top of a heap goes
//    back as it is freed once that top passes kKeptTop (a worker thread's heap
//    top is out of ReturnFreeMemory's reach);
//  - the worker threads share kArenas heaps: with glibc's default (eight per
//    core) each new worker that serves a large day list grows a heap of its
//    own, and the process keeps the high-water mark of every one of them.
#pragma once

#include <cstddef>
#include <string>

#include "platform/rtl/call_memory.h"

namespace heap {

inline constexpr std::size_t kMapThreshold = call_memory::kMapThreshold;
inline constexpr std::size_t kPage = 4096;
inline constexpr std::size_t kArenas = 4;
// The free top a heap keeps before it hands the rest back.
inline constexpr std::size_t kKeptTop = 16 << 20;

// Sets the allocator's policy above; idempotent, for the whole process.
void UseServerPolicy();

// Bytes the allocator holds for one block of `size` bytes (its header and
// rounding included).
constexpr std::size_t BlockBytes(std::size_t size) {
  if (size >= kMapThreshold) return (size + 16 + kPage - 1) / kPage * kPage;
  const std::size_t chunk = (size + 8 + 15) / 16 * 16;
  return chunk < 32 ? 32 : chunk;
}

// Bytes resident for a block of `capacity` bytes of which the first `written`
// were written: a mapped block costs only the pages touched.
constexpr std::size_t ResidentBytes(std::size_t capacity, std::size_t written) {
  if (capacity == 0) return 0;
  if (capacity + 1 < kMapThreshold) return BlockBytes(capacity + 1);
  return (written + 16 + kPage - 1) / kPage * kPage;
}

// Makes the whole pages of [data, data + size) resident at once, one system
// call instead of a fault per page, for a block about to be written whole (a
// fresh mapped block costs a trap per page otherwise); nothing where the system
// cannot.
void Populate(void* data, std::size_t size);

// The most the answer texts set aside may hold at once (their capacities).
inline constexpr std::size_t kKeptTexts = 4 << 20;

// Makes `text` hold at least `capacity` bytes, its contents kept: in the
// smallest block set aside that holds them when `capacity` would be mapped on
// its own (true: its pages are resident already), else as reserve does (at
// least twice the capacity it had). A new mapped block has the pages of the
// contents and of `filling` bytes after them made resident at once before the
// contents are copied, rather than by a fault per page as they are written.
bool ReserveText(std::string& text, std::size_t capacity, std::size_t filling = 0);

// Sets the block of a text whose answer has left aside for a later
// ReserveText, when it is mapped on its own and those set aside leave it room
// within kKeptTexts; frees it otherwise. `text` is left empty.
void SetTextAside(std::string& text);

// Bytes set aside now (the capacities of the texts).
std::size_t TextsAside();

// Frees the texts set aside.
void FreeTextsAside();

// Returns the free pages of every heap of the process to the system, and the
// texts set aside; one return at a time (a caller waits for the one under way).
void ReturnFreeMemory();

// ReturnFreeMemory, unless a return is under way (it hands the free pages
// back) or the last one ended less than its own length ago; true when it
// returned. While a return runs, every thread that allocates from the heap it
// walks waits (a second or more for a large fragmented heap on a loaded
// machine), so returns asked for often never follow one another: the heaps are
// free at least half the time.
bool ReturnFreeMemorySparingly();

// What the process may stay resident above where the last return left it
// before a call's end returns the heaps' free pages again: each return costs
// a system call per free stretch of every heap (and the next calls' page
// faults), whatever the call freed.
inline constexpr std::size_t kKeptGrowth = 16 << 20;

// ReturnFreeMemory when the process is resident more than kKeptGrowth above
// where the last return left it; what a call took beyond that goes back.
// Sparingly (ReturnFreeMemorySparingly).
void ReturnGrowth();

}  // namespace heap
