// Rewriting the link rows of an owner (an article's or a subfamily's properties):
// `eliminar` deletes them all, then `insertar` writes one per item. A delete that
// fails only because the link table does not exist (an older database) skips the
// inserts too; any other failure of either raises, so a link is never lost
// silently after its delete has run.
#pragma once

#include <functional>

class TIBSQL;

void ReescribirEnlaces(TIBSQL& sql, const std::function<void(TIBSQL&)>& eliminar,
                       const std::function<void(TIBSQL&)>& insertar);
