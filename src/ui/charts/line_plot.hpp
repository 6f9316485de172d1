// A small line-plot widget in the program's chart style: subdued grid lines on the dark
// background with readable values on the axes, lines with the area below them shaded, named
// horizontal lines, vertical markers and points, and the values under the cursor in a tooltip.
// Collect everything, then `draw` once. Main thread.
#pragma once

#include "ui/charts/plot_hover.hpp"
#include "ui/charts/plot_scale.hpp"
#include "ui/charts/points.hpp"
#include "ui/color.hpp"

#include <imgui.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pelmora::ui::charts {

// Axis values and the tooltip's figures are written in the chart's units ("200 W", "23:10").
using ValueText = std::function<std::string(double)>;
// An axis value written knowing the step between the values beside it, so that one axis
// never mixes two forms ("0:30" beside "1 min").
using TickText = std::function<std::string(double value, double step)>;

// The colour of the values on a plot's axes: subdued, yet readable on the plot's background.
inline constexpr Color32 kAxisLabelColour = Color32::rgb(130, 140, 155);

class LinePlot {
  public:
    LinePlot(std::string id, float height);

    // The axes always show these values.
    LinePlot& include_x(double x);
    LinePlot& include_y(double y);

    // How values read on each axis; `x_hover` is for the tooltip where a tick would be too
    // coarse (a tick "20 min", a cursor at "23:10"). Plain numbers when not given.
    LinePlot& x_text(ValueText ticks, ValueText x_hover = {});
    LinePlot& x_text(TickText ticks, ValueText x_hover);
    LinePlot& y_text(ValueText ticks);

    // A named line shows its value under the cursor; lines of the same name are one series.
    LinePlot& line(Points points, Color32 color, float width, bool shade_below,
                   std::string name = {});
    LinePlot& hline(std::string name, double y, Color32 color, float width);
    LinePlot& vline(double x, Color32 color, float width);
    LinePlot& point(std::string name, double x, double y, float radius, Color32 color);
    // Named marks on the time axis in place of its numbers (a log scale's "1 min", "1 h").
    LinePlot& x_mark(double x, std::string text);

    // Takes the full available width and the given height.
    void draw();

  private:
    struct Line {
        Points points;
        Color32 color;
        float width;
        bool shade;
        std::string name;
    };
    struct HLine {
        std::string name;
        double y;
        Color32 color;
        float width;
    };
    struct VLine {
        double x;
        Color32 color;
        float width;
    };
    struct Point {
        std::string name;
        double x, y;
        float radius;
        Color32 color;
    };

    std::string id_;
    float height_;
    Range x_ = empty_range();
    Range y_ = empty_range();
    std::vector<Line> lines_;
    std::vector<HLine> hlines_;
    std::vector<VLine> vlines_;
    std::vector<Point> points_;
    std::vector<std::pair<double, std::string>> x_marks_;
    TickText x_ticks_;
    ValueText x_hover_, y_ticks_;
};

}  // namespace pelmora::ui::charts
