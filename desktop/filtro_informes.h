// TReportFilter: the settings of a filter panel for report parameters: the panel
// that receives its controls, the fonts and measures of labels and edit controls,
// and the owner's lookup of parameter values. It holds settings only: the Crystal
// Reports objects and parameter accessors of the original exist only on Windows.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/font.h"
#include "platform/rtl/variant.h"

// The owner's value for a named parameter.
using TOnSearchParamValue = std::function<TVariant(QObject* sender, const std::string& paramName)>;

class TReportFilter : public QObject {
 public:
  explicit TReportFilter(QObject* owner = nullptr);

  TOnSearchParamValue OnSearchParamValue;
  QPointer<QWidget> OwnerPanel;
  const TFuente& LabelFont() const { return FLabelFont; }
  const TFuente& EditFont() const { return FEditFont; }
  void SetLabelFont(const TFuente& font) { FLabelFont = font; }
  void SetEditFont(const TFuente& font) { FEditFont = font; }
  std::int32_t TopMargin = 30;
  std::int32_t LeftMargin = 15;
  std::int32_t LabelWidth = 150;
  std::int32_t EditMargin = 10;
  std::vector<std::string> Strings;

 private:
  TFuente FLabelFont;
  TFuente FEditFont;
};
