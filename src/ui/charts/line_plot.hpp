// A small line-plot widget in the program's chart style: grid and axis labels in a subdued
// colour on the dark background, lines with the area below them shaded, named horizontal
// lines, vertical markers and points. Collect everything, then `draw` once. Main thread.
#pragma once

#include "ui/charts/plot_scale.hpp"
#include "ui/color.hpp"

#include <imgui.h>

#include <string>
#include <utility>
#include <vector>

namespace pelmora::ui::charts {

using Points = std::vector<std::pair<double, double>>;

class LinePlot {
  public:
    LinePlot(std::string id, float height);

    // The axes always show these values.
    LinePlot& include_x(double x);
    LinePlot& include_y(double y);

    LinePlot& line(Points points, Color32 color, float width, bool shade_below);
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
};

}  // namespace pelmora::ui::charts
