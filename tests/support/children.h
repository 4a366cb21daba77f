#pragma once

#include <QObject>
#include <QString>
#include <gtest/gtest.h>

// A control of a window by its program name; the test fails when it is missing.
template <class T>
T* Child(const QObject& root, const QString& name)
{
    T* found = root.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << "no control named " << name.toStdString();
    return found;
}

template <class T>
T* Child(const QObject& root, const char* name)
{
    return Child<T>(root, QString::fromLatin1(name));
}
