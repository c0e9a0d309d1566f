// The page loads of production reports and formulas (CargarDocumentos): what
// Consultar reads for one document, read for a page in statements bound by the
// page's keys, what the headers and lines name read once per page.
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/desglose.h"
#include "business/core/ficheros.h"
#include "business/core/pagina_claves.h"
#include "business/documents/pagina_venta.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/parte_fabricacion.h"
#include "platform/db/ibx.h"

namespace {

// The frame both kinds share: the headers (`tabla` as H, found or not), then the
// kind's lines (`lineas`, given the page's keys with alias L), the steps and the
// attachments. `conTipo`: the key holds TIPO_.
template <class T, class Lineas>
std::vector<bool> CargarPaginaPasos(TIBQuery& query, std::span<TDocumento* const> pagina, const char* tabla,
                                    bool conTipo, Lineas lineas) {
  std::vector<bool> encontrados(pagina.size(), false);
  if (pagina.empty()) return encontrados;
  TPaginaVenta memo;
  std::vector<T*> documentos;
  std::vector<std::vector<TValorSQL>> claves;
  for (TDocumento* d : pagina) {
    documentos.push_back(static_cast<T*>(d));
    std::vector<TValorSQL> clave;
    if (conTipo) clave.push_back(TValorSQL::Entero(d->ClaveTipo()));
    clave.push_back(TValorSQL::Entero(d->ClaveSerie()));
    clave.push_back(TValorSQL::Entero(d->ClaveNumero()));
    claves.push_back(std::move(clave));
  }
  const auto columnas = [conTipo](const std::string& a) {
    std::vector<std::string> c;
    if (conTipo) c.push_back(a + ".TIPO_");
    c.push_back(a + ".SERIE_");
    c.push_back(a + ".NUMERO_");
    return c;
  };

  const TPaginaClaves cabeceras(columnas("H"), claves);
  for (const TConsulta& consulta : cabeceras.Consultas(std::string("SELECT * FROM ") + tabla + " H", "WHERE", "")) {
    consulta.Abrir(query);
    for (; !query.Eof(); query.Next()) {
      const int i = cabeceras.Dueno(query);
      if (i < 0 || encontrados[static_cast<std::size_t>(i)]) continue;
      encontrados[static_cast<std::size_t>(i)] = true;
      documentos[static_cast<std::size_t>(i)]->LeerCabeceraPagina(query, memo);
    }
    query.Close();
  }

  for (T* documento : documentos) {
    documento->LimpiarLineas();
    documento->LimpiarProcesos();
  }
  lineas(TPaginaClaves(columnas("L"), claves), documentos, memo);
  std::vector<const TDocumento*> duenos(documentos.begin(), documentos.end());
  TProceso::CargarPasosPagina(
      query, duenos, T::kTablaPasos,
      [&](std::size_t i) -> TProceso& { return documentos[i]->NuevoProceso(); }, memo);
  TDesglose::CargarStockPagina(query, memo.DesglosesConStock());

  std::vector<TConjuntoFicherosAdjuntos*> ficheros;
  for (T* documento : documentos) ficheros.push_back(documento->GetFicheros());
  TConjuntoFicherosAdjuntos::CargarPagina(query, ficheros);

  for (T* documento : documentos) {
    documento->SetNuevo(false);
    documento->SetModificado(false);
  }
  return encontrados;
}

}  // namespace

void TParteFabricacion::LeerFilaPagina(TIBCustomStatement& fila) {
  Datos().Tipo = fila.FieldByName("TIPO_").AsInteger();
  GetSerie().Datos().Serie = fila.FieldByName("SERIE_").AsInteger();
  Datos().Numero = fila.FieldByName("NUMERO_").AsInteger();
}

std::vector<bool> TParteFabricacion::CargarPagina(TIBQuery& query, std::span<TDocumento* const> documentos) {
  return CargarPaginaPasos<TParteFabricacion>(
      query, documentos, "PARTEALMACEN", true,
      [&](const TPaginaClaves& claves, const std::vector<TParteFabricacion*>& partes, TPaginaVenta& memo) {
        TIBQuery auxiliar(query.Database(), query.Transaction());
        for (const TConsulta& consulta :
             claves.Consultas(kSelectProductos, "WHERE", " ORDER BY L.TIPO_, L.SERIE_, L.NUMERO_, L.NUM_LIN, V.RDB$DB_KEY")) {
          consulta.Abrir(query);
          LeerProductos(query, auxiliar, &memo, [&](TIBQuery& fila) -> TParteFabricacion* {
            const int i = claves.Dueno(fila);
            return i < 0 ? nullptr : partes[static_cast<std::size_t>(i)];
          });
          query.Close();
        }
      });
}

void TFormulaFabricacion::LeerFilaPagina(TIBCustomStatement& fila) {
  GetSerie().Datos().Serie = fila.FieldByName("SERIE_").AsInteger();
  Datos().Numero = fila.FieldByName("NUMERO_").AsInteger();
}

std::vector<bool> TFormulaFabricacion::CargarPagina(TIBQuery& query, std::span<TDocumento* const> documentos) {
  return CargarPaginaPasos<TFormulaFabricacion>(
      query, documentos, "FORMULAFABRICACION", false,
      [&](const TPaginaClaves& claves, const std::vector<TFormulaFabricacion*>& formulas, TPaginaVenta& memo) {
        for (const TConsulta& consulta :
             claves.Consultas(std::string(kSelectFilasFormula) + "WHERE L.TIPO_ <> 0", "AND",
                              " ORDER BY L.SERIE_, L.NUMERO_, L.NUM_LIN, V.RDB$DB_KEY")) {
          consulta.Abrir(query);
          LeerFilasFormula(
              query,
              [&](TIBQuery& fila) -> TLineaFormula* {
                const int i = claves.Dueno(fila);
                return i < 0 ? nullptr : &formulas[static_cast<std::size_t>(i)]->NuevaLinea();
              },
              TValoresLinea::ProductoFormula, &memo);
          query.Close();
        }
      });
}
