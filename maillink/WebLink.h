#pragma once

#include <string>
#include <vector>

// Starting the user's web browser on a request, free of Qt: the mail link of
// the About box on Windows.
namespace kadrix {

enum class BrowserWindow { Maximized, Normal };

// Starts the default web browser, the program registered for opening HTML
// documents, as a new process on request, in the given window state. The
// request reaches the browser as one argument and no shell sees it, so
// nothing in it can start anything else. False when no browser is registered
// (then nothing starts) or the start failed.
bool OpenInDefaultBrowser(const std::wstring& request, BrowserWindow window);

// The registered open command of the default browser; empty when there is none.
std::wstring DefaultBrowserCommand();

// The program and arguments that start the browser whose registered command
// is command on request: the command split as Windows splits a command line,
// without quote characters and without the arguments that begin with "%",
// then request. Empty when the command names no program.
std::vector<std::wstring> LaunchArguments(const std::wstring& command, const std::wstring& request);

// The command line that hands each argument to a program as it stands, by
// the rules of the C runtime's argument parser; the first is the program.
std::wstring CommandLine(const std::vector<std::wstring>& arguments);

} // namespace kadrix
