#pragma once
// Broken invariants, as opposed to bad input (docs/invariants.md). Input and data
// from outside (files, the network, a player's typing, a stored preference, the
// remote settings) are never asserted: the code logs what failed and recovers.
// An invariant is what the code itself guarantees and then relies on (a hook
// wired by the scene builder, an index kept in range by its owner);
// LEXICLAW_ASSERT states one. When it does not hold, the condition, file and line
// are logged and a debug build stops at once, so the fault shows where it starts;
// a release build logs the same line and goes on, and the code after the assert
// must leave things in a sane state.
namespace engine::detail
{

/// Logs the failed invariant; stops the program in a debug build.
void AssertFailed(const char* condition, const char* message, const char* file, int line);

} // namespace engine::detail

/// `message` is a string literal saying what went wrong, in the game's words.
#define LEXICLAW_ASSERT(condition, message)                                                                  \
    ((condition) ? (void)0 : ::engine::detail::AssertFailed(#condition, message, __FILE__, __LINE__))
