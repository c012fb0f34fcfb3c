#include "ui/control.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include "ui/grid_model.h"

namespace orvan {

namespace {

// A new grid has two rows and two columns, one of each fixed, as the grid
// control of the system's designer starts.
constexpr int kGridRows = 2;
constexpr int kGridCols = 2;
// In twips these are 240 for a row and 960 for a column, at 15 twips a pixel.
constexpr int kGridRowHeightPx = 16;
constexpr int kGridColWidthPx = 64;

// Draws a grid cell as the designer's grid does, its text on one line,
// clipped to the cell: the panel (shading, selection) and the focus frame
// from the style, the text in one plain drawText. The styled default lays
// each text out twice over (size, then eliding, then drawing), which made
// the repaint after a fill cost more than the fill itself.
class GridCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    QStyleOptionViewItem panel = option;
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid()) panel.backgroundBrush = qvariant_cast<QBrush>(background);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    if (!text.isEmpty()) {
      const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
      painter->save();
      painter->setFont(option.font);
      painter->setPen(
          option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
      painter->drawText(option.rect.adjusted(margin, 0, 0, 0),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
      painter->restore();
    }
    if (option.state & QStyle::State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(option);
      focus.rect = option.rect;
      focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
      focus.backgroundColor =
          option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
      style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
  }
};

// The length is passed along because a string_view need not end in a null character.
QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QWidget* MakeWidget(const ControlDef& def, QWidget* parent, Control* control) {
  const QString caption = Utf8(def.caption);
  switch (def.kind) {
    case ControlKind::kButton:
      return new QPushButton(caption, parent);
    case ControlKind::kTextBox:
      return new QLineEdit(caption, parent);
    case ControlKind::kMultiLineTextBox: {
      auto* edit = new QPlainTextEdit(caption, parent);
      edit->setLineWrapMode(QPlainTextEdit::NoWrap);
      edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      return edit;
    }
    case ControlKind::kLabel: {
      auto* label = new QLabel(caption, parent);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::kFrame:
      return new QGroupBox(caption, parent);
    case ControlKind::kOptionButton:
      // Siblings are exclusive (autoExclusive), and siblings are exactly
      // the option buttons of one frame; none is set at first.
      return new QRadioButton(caption, parent);
    case ControlKind::kListBox: {
      // One line of text per item: the list lays out a long list at once
      // instead of measuring every item.
      auto* list = new QListWidget(parent);
      list->setUniformItemSizes(true);
      return list;
    }
    case ControlKind::kGrid: {
      auto* view = new QTableView(parent);
      control->grid = new GridModel(kGridRows, kGridCols, view);
      control->grid->SetFixed(1, 1);
      view->setModel(control->grid);
      view->horizontalHeader()->hide();
      view->verticalHeader()->hide();
      view->verticalHeader()->setDefaultSectionSize(kGridRowHeightPx);
      view->verticalHeader()->setMinimumSectionSize(1);
      view->horizontalHeader()->setDefaultSectionSize(kGridColWidthPx);
      view->horizontalHeader()->setMinimumSectionSize(0);
      view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      view->setEditTriggers(QAbstractItemView::NoEditTriggers);
      view->setWordWrap(false);
      view->setTextElideMode(Qt::ElideNone);  // a cell clips its text, as the designer's grid does
      view->setItemDelegate(new GridCellDelegate(view));
      return view;
    }
    case ControlKind::kProgressBar: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      bar->setRange(0, 100);
      bar->setValue(0);
      return bar;
    }
    case ControlKind::kTimer:
      control->timer = new QTimer(parent);
      return nullptr;
  }
  return nullptr;
}

}  // namespace

// Expects a fresh Control: grid and timer are filled in only for their own kinds and are not
// cleared for the others.
void BuildControl(const ControlDef& def, QWidget* parent, int origin_x, int origin_y,
                  Control* control) {
  control->name = std::string(def.name);
  control->kind = def.kind;
  control->widget = MakeWidget(def, parent, control);
  if (control->widget != nullptr) {
    control->widget->setObjectName(Utf8(def.name));
    // Position is rounded in window coordinates before the origin comes off, so a framed control
    // lands on the same window pixel as an unframed one. A left of 1000 twips is pixel 67 (1007 /
    // 15); in a parent at pixel 7 it becomes 60.
    control->widget->setGeometry(TwipsToPixels(def.left) - origin_x,
                                 TwipsToPixels(def.top) - origin_y, TwipsToPixels(def.width),
                                 TwipsToPixels(def.height));
  }
  if (control->timer != nullptr) control->timer->setObjectName(Utf8(def.name));
}

QString ControlText(const Control& control) {
  switch (control.kind) {
    case ControlKind::kButton:
    case ControlKind::kOptionButton:
      // QPushButton and QRadioButton share this base class, so one cast serves both kinds.
      return static_cast<QAbstractButton*>(control.widget)->text();
    case ControlKind::kTextBox:
      return static_cast<QLineEdit*>(control.widget)->text();
    case ControlKind::kMultiLineTextBox:
      return static_cast<QPlainTextEdit*>(control.widget)->toPlainText();
    case ControlKind::kLabel:
      return static_cast<QLabel*>(control.widget)->text();
    case ControlKind::kFrame:
      return static_cast<QGroupBox*>(control.widget)->title();
    case ControlKind::kListBox: {
      // Null while no item is current, as in an empty list, which then reads as an empty text.
      QListWidgetItem* item = static_cast<QListWidget*>(control.widget)->currentItem();
      return item != nullptr ? item->text() : QString();
    }
    case ControlKind::kGrid:
    case ControlKind::kProgressBar:
    case ControlKind::kTimer:
      return QString();
  }
  return QString();
}

bool SetControlText(Control& control, const QString& text) {
  switch (control.kind) {
    case ControlKind::kButton:
    case ControlKind::kOptionButton:
      static_cast<QAbstractButton*>(control.widget)->setText(text);
      return true;
    case ControlKind::kTextBox: {
      auto* edit = static_cast<QLineEdit*>(control.widget);
      edit->setText(text);
      // A one-line box scrolls to its cursor, which setText puts at the
      // end: a long failure text would show only its last words.
      edit->setCursorPosition(0);
      return true;
    }
    case ControlKind::kMultiLineTextBox:
      static_cast<QPlainTextEdit*>(control.widget)->setPlainText(text);
      return true;
    case ControlKind::kLabel:
      static_cast<QLabel*>(control.widget)->setText(text);
      return true;
    case ControlKind::kFrame:
      static_cast<QGroupBox*>(control.widget)->setTitle(text);
      return true;
    case ControlKind::kListBox:
    case ControlKind::kGrid:
    case ControlKind::kProgressBar:
    case ControlKind::kTimer:
      return false;
  }
  return false;
}

void ApplyTimer(Control& control) {
  if (control.timer == nullptr) return;
  // The interval test matters because a QTimer started with 0 fires on every pass of the event
  // loop instead of staying quiet.
  if (control.enabled && control.interval_ms > 0) {
    control.timer->start(control.interval_ms);  // (re)starts the countdown
  } else {
    control.timer->stop();
  }
}

}  // namespace orvan
