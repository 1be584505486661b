// Reading a scenario file: a regular file or a pipe, within its budget of
// bytes; devices and folders are refused with their reason.
#include "scenario/boundedread.h"
#include "scenario/scenario.h"

namespace pidmodel {

std::optional<QString> ReadScenarioBytes(const QString& path, QByteArray& bytes, FileKinds kinds)
{
    return ReadBounded(path, {kMostScenarioBytes, kinds, "a scenario file"}, bytes);
}

ScenarioRead ReadScenarioFile(const QString& path)
{
    QByteArray bytes;
    if (const auto error = ReadScenarioBytes(path, bytes)) {
        return {std::nullopt, *error};
    }
    return ReadScenario(bytes, path);
}

}  // namespace pidmodel
