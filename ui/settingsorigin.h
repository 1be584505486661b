// Where the program keeps its settings: under its own organization's name.
// Versions before that kept them under Qt's "Unknown Organization", and
// what they kept is carried over once.
#pragma once

#include <QString>

namespace pidmodel {

/// The organization the settings are kept under.
inline constexpr char kOrganizationName[] = "PID Controller Model";
/// The student's name, as "Save Answer…" asked it the first time.
inline constexpr char kStudentNameKey[] = "student/name";
/// Where versions before kept them, Qt's name for no organization.
inline constexpr char kEarlierOrganizationName[] = "Unknown Organization";

/// Names the application and its organization, then carries over what the
/// earlier versions kept (progress, recent files, window places) where the
/// settings hold nothing yet. Returns how many values were carried over.
int AdoptEarlierSettings(const QString& applicationName);

}  // namespace pidmodel
