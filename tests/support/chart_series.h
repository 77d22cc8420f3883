#pragma once
// The series a window's chart draws, read through Qt Charts, which the test
// links while the program loads it with its chart library.

#include <QChart>
#include <QChartView>
#include <QWidget>

#include <gtest/gtest.h>

namespace testui {

// Empty, with a failure, when the widget is not a chart (the chart library
// could not be loaded and the widget says why).
inline QList<QAbstractSeries *> ChartSeries(QWidget *chart)
{
    auto *view = qobject_cast<QChartView *>(chart);
    if (!view) {
        ADD_FAILURE() << "not a chart: " << (chart ? chart->metaObject()->className() : "none");
        return {};
    }
    return view->chart()->series();
}

} // namespace testui
