#pragma once

#include <qcoro/qcorotask.h>

#include <exception>

// Runs an action that the user started and nobody waits for. A failure that the action did not catch
// goes to the general report of uncaught errors (standard error); the program goes on.
void runDetached(QCoro::Task<> task);

// The general report of uncaught errors: one line on standard error.
void reportUncaught(const std::exception& error);
