#pragma once

#include "exchange/gedcom_import.h"

class QWidget;

// Shows what a GEDCOM import did and what found no place, with where the report file lies.
void showGedcomReport(QWidget* parent, const GedcomImport::Report& report);
