// The system report: once the main window has finished starting, the
// computer's set-up is written into the trace log, so that a log sent in by
// a user shows the system the program ran on.
//
// The blocks, headings and line forms are the program's own; the facts are
// this platform's: the release and kernel, the screen (when there is one),
// the locale's language, the program file and the libraries that stand in
// for the components the report names, the settings the program keeps in its
// registry, the proxy from the environment, and the local addresses. What
// this platform does not have is reported with the report's absence lines.
// With the trace switch the report also lists the component files (each as
// the library that stands in for it, or as not found).
#pragma once

#include <functional>
#include <string>

// Writes the whole report into the trace log.
void LogSystemReport();

// Writes the block for one file: where it is, its size and time, its
// version, whether it loads and (with a class identifier) whether that class
// is provided. Component names of the report are looked up as the library
// that stands in for them. True when the file was found and loads (and the
// class is provided).
bool TestFile(const std::string& name, const std::string& classId);

// Calls the library's own registration entry point "DllRegisterServer".
void RegisterServerFile(const std::string& name);

// The project database's identifier, for a process that runs a project
// server (empty function: none).
void SetReportDatabaseId(std::function<std::string()> provider);
