// The documents' page memo under its former name, for the production kinds
// until they name TPaginaDocumentos.
#pragma once

#include "business/documents/pagina_documentos.h"

class TPaginaVenta : public TPaginaDocumentos {};
