#pragma once

class QKeyEvent;

// A key held down repeats. On X11 the server sends each repeat as a release
// and a new press, and Qt, which guesses which of them are repeats, takes
// some for a real release: a held Space then clicks a button again and
// again. With detectable auto-repeat the server sends the repeats as further
// presses only, and the one release when the key is let go.
//
// Asks for that on X11; does nothing on other platforms. Call it once the
// application object exists.
void UseDetectableAutoRepeat();

// A held key belongs to the window in which its press began: its repeats,
// and the further presses of detectable auto-repeat, never reach another
// window of the program. A message box that opens while the operator still
// holds the Return that caused it stays until a press that begins on the
// box answers it, and a box closed with Return hands the key's repeats to no
// window below it. Asks for detectable auto-repeat as well. Call it once the
// application object exists, before the first window opens.
void KeepHeldKeysInTheirWindow();

// Whether a key press continues a press that began before it: a repeat Qt
// marks, or (with detectable auto-repeat, which Qt does not mark) a further
// press of a key not let go since. Without KeepHeldKeysInTheirWindow() only
// what Qt marks.
bool IsKeyRepeat(const QKeyEvent* event);
