// Pictures painted in code for the screen they show on: drawn at the device pixel ratio, so that
// they stay sharp at 150 % and 200 %, and kept once per ratio.
#pragma once

#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <deque>
#include <functional>
#include <utility>

// A transparent picture of logicalSize that paint draws on in logical pixels; its device pixel
// ratio is ratio (1 for a ratio that is not a positive number up to 8).
QPixmap paintedPicture(QSize logicalSize, qreal ratio,
                       const std::function<void(QPainter &)> &paint);

// One set of pictures per device pixel ratio, made on first use; a window moved to a screen of
// another ratio gets a set of its own. UI thread only.
template <typename Set> class PerRatioPictures
{
public:
    explicit PerRatioPictures(std::function<Set(qreal)> make) : m_make(std::move(make)) {}

    const Set &forRatio(qreal ratio)
    {
        for (const auto &[known, set] : m_sets) {
            if (qFuzzyCompare(known, ratio))
                return set;
        }
        m_sets.emplace_back(ratio, m_make(ratio));
        return m_sets.back().second;
    }

private:
    std::function<Set(qreal)> m_make;
    std::deque<std::pair<qreal, Set>> m_sets; // a deque keeps the handed-out references valid
};
