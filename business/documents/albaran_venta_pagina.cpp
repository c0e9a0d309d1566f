// TAlbaranVenta's page load (CargarDocumentos): what Consultar reads for one
// document, read for a page in statements bound by the page's keys.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/desglose.h"
#include "business/core/ficheros.h"
#include "business/core/pagina_claves.h"
#include "business/parties/posible_cliente.h"
#include "business/parties/subcuenta.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/albaran_venta_sql.h"
#include "business/documents/pagina_documentos.h"
#include "business/lines/linea_almacen.h"
#include "platform/db/ibx.h"

void TAlbaranVenta::LeerFilaPagina(TIBCustomStatement& fila) {
  Datos().Tipo = fila.FieldByName("TIPO_").AsInteger();
  GetSerie().Datos().Serie = fila.FieldByName("SERIE_").AsInteger();
  Datos().Numero = fila.FieldByName("NUMEROSALIDA_").AsInteger();
}

std::vector<bool> TAlbaranVenta::CargarPagina(TIBQuery& query, std::span<TDocumento* const> pagina) {
  std::vector<bool> encontrados(pagina.size(), false);
  if (pagina.empty()) return encontrados;
  TPaginaDocumentos memo;
  std::vector<TAlbaranVenta*> documentos;
  std::vector<std::vector<TValorSQL>> claves;
  for (TDocumento* d : pagina) {
    auto* documento = static_cast<TAlbaranVenta*>(d);
    documento->FPagina = &memo;
    documentos.push_back(documento);
    claves.push_back({TValorSQL::Entero(documento->Datos().Tipo), TValorSQL::Entero(documento->GetSerie().Datos().Serie),
                      TValorSQL::Entero(documento->Datos().Numero)});
  }
  TIBQuery privada(query.Database(), query.Transaction());

  // The headers: the first row of each (one per vehicle of its sub-account),
  // read twice: their values, then, once the objects they all name are read
  // together, those objects.
  TIBQuery cabecera(query.Database(), query.Transaction());
  const TPaginaClaves cabeceras({"S.TIPO_", "S.SERIE_", "S.NUMEROSALIDA_"}, claves);
  for (const TConsulta& consulta : cabeceras.Consultas(albaran_venta_sql::kCabecera, "WHERE", "")) {
    consulta.Abrir(cabecera);
    std::vector<bool> leidas(documentos.size(), false);
    for (; !cabecera.Eof(); cabecera.Next()) {
      const int i = cabeceras.Dueno(cabecera);
      if (i < 0 || encontrados[static_cast<std::size_t>(i)] || leidas[static_cast<std::size_t>(i)]) continue;
      leidas[static_cast<std::size_t>(i)] = true;
      documentos[static_cast<std::size_t>(i)]->LeerDatosConsultar(cabecera);
      documentos[static_cast<std::size_t>(i)]->PedirObjetosCabecera(memo);
    }
    memo.LeerPedidos(privada);
    for (cabecera.First(); !cabecera.Eof(); cabecera.Next()) {
      const int i = cabeceras.Dueno(cabecera);
      if (i < 0 || encontrados[static_cast<std::size_t>(i)] || !leidas[static_cast<std::size_t>(i)]) continue;
      encontrados[static_cast<std::size_t>(i)] = true;
      documentos[static_cast<std::size_t>(i)]->LeerObjetosDeFila(cabecera);
    }
    cabecera.Close();
  }
  // The sub-accounts and prospects the headers name, read together.
  const auto posible = [](const TAlbaranVenta& documento) {
    TPosibleCliente* p = documento.GetPosibleCliente();
    return p != nullptr && p->Datos().PosibleCliente > 0 ? p : nullptr;
  };
  std::vector<TDocumentoAlmacenDe<TLadoVenta>*> conAnticipos;
  for (std::size_t i = 0; i < documentos.size(); ++i) {
    if (!encontrados[i]) continue;
    documentos[i]->FSubcuenta->NumeroCliente() = std::as_const(*documentos[i]).NumeroCliente();
    memo.Pedir(*documentos[i]->FSubcuenta);
    if (TPosibleCliente* p = posible(*documentos[i])) memo.Pedir(*p);
  }
  for (std::size_t i = 0; i < documentos.size(); ++i) {
    if (!encontrados[i]) continue;
    documentos[i]->CargarSubcuenta(privada);
    if (TPosibleCliente* p = posible(*documentos[i])) memo.Cargar(*p, privada);
    if (documentos[i]->LeeAnticipos()) conAnticipos.push_back(documentos[i]);
  }
  CargarAnticiposPagina(privada, conAnticipos);

  // The lines, one statement per slice of keys, once the articles they name
  // have been read for all of them: their rows (one statement per slice, kept
  // for the lines' reader), then their properties and pack check. The lines'
  // rows leave the article's columns out (LeerFilaLinea reads the article from
  // its row), or each line row would carry its article's whole row.
  const TPaginaClaves lineas({"L.TIPO_", "L.SERIE_", "L.NUMERO_"}, claves);
  memo.Articulos().Precargar(privada, memo.Articulos().LeerFilas(query, lineas, albaran_venta_sql::kArticulosLineas,
                                                                 albaran_venta_sql::ColaArticulosLineas()));
  const TDetalle& declarado = *documentos.front()->Declarada("CargarPagina").Lineas();
  TDetalle detalle = declarado;
  auto lectura = std::make_shared<TLecturaDetalle>(*declarado.lectura);
  lectura->select = albaran_venta_sql::LineasSinArticulo();
  detalle.lectura = std::move(lectura);
  std::vector<TDuenoDetalle> duenos;
  duenos.reserve(documentos.size());
  for (std::size_t i = 0; i < documentos.size(); ++i) duenos.push_back({documentos[i], claves[i]});
  TConjuntoDetalleBase::CargarPagina(query, detalle, duenos, static_cast<int>(TLado::Venta));
  query.Close();
  TDesglose::CargarStockPagina(query, memo.DesglosesConStock());
  memo.LeerEnSitio(privada);

  std::vector<TConjuntoFicherosAdjuntos*> ficheros;
  for (TAlbaranVenta* documento : documentos) ficheros.push_back(documento->GetFicheros());
  TConjuntoFicherosAdjuntos::CargarPagina(query, ficheros);

  for (TAlbaranVenta* documento : documentos) {
    documento->FPagina = nullptr;
    documento->SetNuevo(false);
    documento->SetModificado(false);
  }
  return encontrados;
}
