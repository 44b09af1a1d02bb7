/*
 * Copies a container's own enabled setting down its widget tree, skipping windows and recursing
 * only into plain widgets, frames and group boxes.
 */
#include "app/ControlState.h"

#include <QFrame>
#include <QGroupBox>
#include <QWidget>

namespace
{
bool acceptsControls(const QWidget* w)
{
    const QMetaObject* m = w->metaObject();
    return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject ||
           qobject_cast<const QGroupBox*>(w) != nullptr;
}
} // namespace

void CascadeEnabled(QWidget* container)
{
    // WA_ForceDisabled marks an explicit setEnabled(false) on the container itself, not one
    // inherited from its parent.
    const bool enabled = !container->testAttribute(Qt::WA_ForceDisabled);
    for (QObject* o : container->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child || child->isWindow()) continue;
        child->setEnabled(enabled);
        if (acceptsControls(child)) CascadeEnabled(child);
    }
}
