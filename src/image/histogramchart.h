#pragma once

#include <QWidget>
#include <vector>

// A bar chart of rows, row i labelled i: the profile and histogram charts of the histogram
// window. Painted directly: a 1280-point profile repaints in well under a millisecond.
class HistogramChart : public QWidget {
    Q_OBJECT
public:
    explicit HistogramChart(QWidget* parent = nullptr);

    // `rows` rows of value 0.
    void clearRows(int rows);
    void setValues(std::vector<double> values);
    const std::vector<double>& values() const { return m_values; }
    int rowCount() const { return static_cast<int>(m_values.size()); }

    // The value axis runs from 0 to at least this.
    void setFullScale(double top);

    QSize sizeHint() const override { return {520, 200}; }

    // The rows that get a label on an axis `axisWidth` pixels wide: 0 and every multiple of one
    // step of 1, 2 or 5 times a power of ten, about 60 pixels or more apart.
    static std::vector<int> LabelRows(int rows, int axisWidth);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::vector<double> m_values;
    double m_fullScale = 100;
};
