// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tests' bound for a wait on a state (a window shown, a dialog open, a worker's answer). A
// test never waits for time: it waits for the state and fails only when the state has not come
// within this bound, which is generous because a loaded machine (a sanitizer build beside other
// builds) may take seconds for what takes milliseconds alone.
constexpr int TestWaitMs = 60000;
