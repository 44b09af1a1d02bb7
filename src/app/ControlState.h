#pragma once

class QWidget;

// Gives every control inside the container the container's own enabled state,
// descending into the containers among them.
void CascadeEnabled(QWidget* container);
