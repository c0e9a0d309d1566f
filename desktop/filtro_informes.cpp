/*
 * Gives labels and edit controls the same starting font, which callers may then replace
 * separately.
 */
#include "desktop/filtro_informes.h"

#include "desktop/qt_puente.h"

TReportFilter::TReportFilter(QObject* owner) : QObject(owner), FLabelFont(NuevaFuente()), FEditFont(NuevaFuente()) {}
