#pragma once
// Comparing printed pages as pictures: the tool that renders a PDF's pages
// to images, and how far two such images differ.
#include <QImage>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>

// The PDF renderer, or an empty path where it is not installed.
inline QString Pdftoppm()
{
    return QStandardPaths::findExecutable("pdftoppm");
}

// The share of pixels whose grey levels differ by more than a quarter.
inline double Difference(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size())
        return 1.0;
    long nDiffer = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            nDiffer += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64;
    return double(nDiffer) / (double(a.width()) * a.height());
}
