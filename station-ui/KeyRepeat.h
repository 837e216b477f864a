#pragma once

// A key held down repeats. On X11 the server sends each repeat as a release
// and a new press, and Qt, which guesses which of them are repeats, takes
// some for a real release: a held Space then clicks a button again and
// again. With detectable auto-repeat the server sends the repeats as further
// presses only, and the one release when the key is let go.
//
// Asks for that on X11; does nothing on other platforms. Call it once the
// application object exists.
void UseDetectableAutoRepeat();
