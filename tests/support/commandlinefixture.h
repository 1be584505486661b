// The command line driven in process: files in a temporary folder, the
// output and the messages caught.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sstream>
#include <string>
#include <vector>

#include "app/commandline.h"

namespace pidmodel {

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::string File(const std::string& json, const char* name = "scenario.json")
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json.data(), qint64(json.size()));
        return path.toStdString();
    }
    int Run(std::vector<std::string> arguments)
    {
        out.str({});
        err.str({});
        return RunCommandLine(arguments, out, err);
    }

    QTemporaryDir dir;
    std::ostringstream out;
    std::ostringstream err;
};

}  // namespace pidmodel
