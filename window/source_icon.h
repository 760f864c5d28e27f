#pragma once
// The source's own icon: a small camera, drawn rather than shipped as a file.
#include <QIcon>

QIcon SourceIcon();
