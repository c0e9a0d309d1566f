// Production on the handheld clients: the process catalogue, the formulas, the
// days with production reports, the reports of a day and the property values of
// their lines.
#include <string>

#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "business/documents/documento_declarado.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/documento_gemelo.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/parte_fabricacion.h"
#include "json/produccion_json.h"
#include "methods/documentos_dia.h"
#include "methods/exportacion.h"
#include "methods/filtros_produccion.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/numeracion.h"
#include "business/documents/serie.h"
#include "business/catalogue/almacen.h"
#include "business/config/config_almacen.h"
#include "business/parties/cliente.h"
#include "business/production/parte_fabricacion.h"
#include "json/claves_json.h"
#include "json/parte_fabricacion_json.h"
#include "methods/partes_comun.h"
#include "methods/sincronizacion.h"
#include "platform/db/ambito_punto_guardado.h"
#include "platform/db/ib_error.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/datetime_text.h"
#include "service/session_data.h"

namespace {

constexpr std::int32_t kTipoParte = 22;

void GetProcesosFabricacionJSON(TLlamada& c, TListaJSON& lista, TDatos<TSinFiltro>) {
  TIBSQL& filas = c.Sentencia();
  TConsulta("SELECT PROCESOFABRICACION_, DESCRIPCION FROM PROCESOFABRICACION").Ejecutar(filas);
  for (; !filas.Eof(); filas.Next())
    lista.push_back({{"proceso_", std::to_string(filas.FieldByName("PROCESOFABRICACION_").AsInteger())},
                     {"descripcion", filas.FieldByName("DESCRIPCION").AsString()}});
  filas.Close();
  c.Log(TNivelLog::Correcto, lista.empty() ? std::string("No se han exportado procesos de fabricación.")
                                           : "Exportados " + std::to_string(lista.size()) + " procesos de fabricación.");
}

// Every formula dated after the day, each loaded in full with its slice's others.
void GetFormulasFabricacionJSON(TLlamada& c, TListaJSON& lista, TDatos<TFiltroFormulas> datos) {
  TConsulta consulta(
      "SELECT SERIE_, NUMERO_, FECHA, NUMLINEAS, REFERENCIA, COSTETOTAL, OBSERVACIONES FROM FORMULAFABRICACION FF ");
  consulta.Linea("WHERE CAST(FF.FECHA AS DATE) > :? ", {TValorSQL::Fecha(datos.desde)});
  DocumentosEscritosEnLista<TFormulaFabricacion>(c.Consulta(), lista, consulta, &EscribirFormulaFabricacion);
  if (lista.empty()) c.Log(TNivelLog::Correcto, "No se han exportado fórmulas de fabricación.");
  LogContados(c, lista.size(), "Exportada 1 fórmula de fabricación.", "Exportadas ", " fórmulas de fabricación.");
}

// The reports of the filter: `cabeza` (the select and "FROM PARTEALMACEN PA "),
// then the filter's conditions; the date condition is the caller's.
TConsulta ConsultaPartes(const TLlamada& c, const std::string& cabeza, const TFiltroPartes& filtro) {
  TConsulta consulta(cabeza);
  consulta.Linea("WHERE PA.TIPO_= " + std::to_string(kTipoParte) + " ");
  FiltroPartes(c, consulta, filtro);
  return consulta;
}

void GetFechasPartesFabricacionJSON(TLlamada& c, TListaJSON& lista, TDatos<TFiltroPartes> datos) {
  TConsulta consulta =
      ConsultaPartes(c, "SELECT DISTINCT CAST(PA.FECHA AS DATE) AS FECHA FROM PARTEALMACEN PA ", datos);
  consulta.Linea("AND CAST(PA.FECHA AS DATE) >= :? ", {TValorSQL::Fecha(datos.Dia())});
  FechasDia(c, lista, consulta);
  if (lista.empty()) c.Log(TNivelLog::Correcto, "No se han exportado fechas con partes de fabricación.");
  LogContados(c, lista.size(), "Exportada 1 fecha con partes de fabricación.", "Exportadas ",
              " fechas con partes de fabricación.");
}

// Every report of the day in the order of its key, each loaded in full with its
// slice's others; a day of several slices walks each table once in that order.
void GetPartesFabricacionJSON(TLlamada& c, TListaJSON& lista, TDatos<TFiltroPartes> datos) {
  const TDateTime dia = datos.Dia();
  TConsulta consulta = ConsultaPartes(c, "SELECT TIPO_, SERIE_, NUMERO_, FECHA FROM PARTEALMACEN PA ", datos);
  consulta.Linea("AND CAST(PA.FECHA AS DATE) = :? ", {TValorSQL::Fecha(dia)})
      .Linea("ORDER BY PA.TIPO_, PA.SERIE_, PA.NUMERO_");
  DocumentosEscritosEnLista<TParteFabricacion>(c.Consulta(), lista, consulta, &EscribirParteFabricacion,
                                               kPartesPorTramo);
  const std::string del = " del día " + DateToStr(dia);
  if (lista.empty()) c.Log(TNivelLog::Correcto, "No se han exportado partes de fabricación" + del);
  LogContados(c, lista.size(), "Exportado 1 parte de fabricación" + del, "Exportados ", " partes de fabricación" + del);
}

// The property values of the stock lines of one side (`tabla` VAL_PROP_LIN_SAL
// as VPLS, VAL_PROP_LIN_ENT as VPLE) of the filter's reports of its day, one
// flat object each, "tipo_" raised by `desplazamiento`; returns how many.
std::size_t ValoresPartes(TLlamada& c, TListaJSON& lista, const TFiltroPartes& filtro, const char* tabla,
                          const char* alias, std::int32_t desplazamiento) {
  const std::string a(alias);
  TConsulta consulta = ConsultaPartes(
      c,
      "SELECT " + a + ".PROPIEDAD_, " + a + ".TIPO_, " + a + ".SERIE_, " + a + ".NUMERO_, " + a + ".NUM_LIN, " + a +
          ".DESGLOSE_, " + a + ".ARTICULO_, " + a + ".VALOR_LIN FROM " + tabla + " " + a + " LEFT JOIN PARTEALMACEN PA ON PA.TIPO_=" +
          a + ".TIPO_ AND PA.SERIE_=" + a + ".SERIE_ AND PA.NUMERO_=" + a + ".NUMERO_ ",
      filtro);
  consulta.Linea("AND CAST(PA.FECHA AS DATE) = :? ", {TValorSQL::Fecha(filtro.Dia())});
  TIBSQL& filas = c.Sentencia();
  consulta.Ejecutar(filas);
  std::size_t anadidos = 0;
  for (; !filas.Eof(); filas.Next(), ++anadidos) lista.push_back(ValorPropiedadLinea(filas, desplazamiento));
  filas.Close();
  return anadidos;
}

void GetValPropLinFabricacion(TLlamada& c, TListaJSON& lista, TDatos<TFiltroPartes> datos) {
  const std::string dia = DateToStr(datos.Dia());
  // The raw materials' values fail on their own: the products' still follow.
  try {
    const std::size_t n = ValoresPartes(c, lista, datos, "VAL_PROP_LIN_SAL", "VPLS", 0);
    LogContados(c, n, "Exportado 1 valor de propiedad de salida de partes de fabricación del día " + dia,
                "Exportados ", " valores de propiedades de salida de partes de fabricación del día " + dia);
  } catch (const std::exception& e) {
    c.SetError(TextoError(e));
    c.Log(TNivelLog::Excepcion,
          std::string("Error exportando valores de propiedades de salida de partes de fabricación: ") + e.what());
  }
  const std::size_t n = ValoresPartes(c, lista, datos, "VAL_PROP_LIN_ENT", "VPLE", 100);
  LogContados(c, n, "Exportado 1 valor de propiedad de entrada de los partes de fabricación del día " + dia,
              "Exportados ", " valores de propiedades de entrada de los partes de fabricación del día " + dia);
}


// --- Saving and updating reports ---

constexpr TSujetoSincronizacion kSincronizacionParte{"Parte de fabricación no sincronizado. Este parte ha sido modificado"};

std::string ClaveParte(const TParteFabricacion& parte) {
  return std::to_string(parte.GetSerie().Datos().Serie) + "/" + std::to_string(parte.Datos().Numero);
}

bool Booleana(const nlohmann::ordered_json& objeto, const char* clave) {
  return claves_json::Booleano(claves_json::Requerida(objeto, clave));
}

// Whether the write is validated after it (`validado`, or the flag reading
// true), a flag that fails to read left to refuse at its place, after the write.
// Validating stores the totals it computes: computed before the write, each
// row is written once.
bool PideValidar(const nlohmann::ordered_json& objeto, bool validado) {
  if (validado) return true;
  try {
    return Booleana(objeto, "VALIDAR_FABRICACIONES");
  } catch (const std::exception&) {
    return false;
  }
}

// The customer (as the mapping found it), the series and both warehouses must
// exist; raises the refusal.
void ComprobarParte(TParteFabricacion& parte, const TLeidosParte& leidos, TIBQuery& query) {
  const std::string no = "No se puede traspasar el parte de fabricación. ";
  if (parte.GetCliente().Datos().Cliente > 0 && !leidos.cliente) throw std::runtime_error(no + "Cliente no existe.");
  if (parte.ConsultarSerie(query) == 0) throw std::runtime_error(no + "Serie no existe.");
  if (parte.GetAlmacen().ConsultarAlmacen(query, true) == 0 ||
      parte.GetAlmacenDestino().ConsultarAlmacen(query, true) == 0)
    throw std::runtime_error(no + "Almacen no existe.");
}

// Books the report's stock from its content; the mark the report may carry
// would make the booking skip it.
void ValidarParte(TLlamada& c, TParteFabricacion& parte) {
  parte.Datos().Stock = false;
  parte.ValidarStock(c.Sentencia(), 0);
  c.SetError("VALIDADO");
}

// Everything the save writes (the mapping's breakdowns and property values, the
// counter, the report, its stock) runs in one savepoint, so that a report whose
// key is taken leaves nothing behind and is answered by the stored one.
void SaveParteFabricacionJSON(TLlamada& c, TNumeroGuardado& numero, TObjetoEntrada objeto) {
  TTavenorSessionData& s = c.Sesion();
  const TConfigAlmacen& config = *s.ConfigAlmacen;
  TParteFabricacion parte;
  TLecturasGuardado lecturas(parte);
  parte.Datos().Decimales = static_cast<std::uint16_t>(config.NDecimales);
  TOpcionesParteFabricacion& opciones = parte.OpcionesParte();
  opciones.IvaIncPrecios = config.IvaIncPrecios;
  opciones.IvaIncPreciosCompras = config.IvaIncPreciosCompras;
  opciones.RecIncPrecios = config.RecIncPrecios;
  opciones.ActualizarPrecioCoste = config.ActualizarPrecioCoste;
  {
    TAmbitoPuntoGuardado punto(c.Transaccion());
    try {
      TLeidosParte leidos;
      JSONToParteFabricacion(*objeto, parte, c.Consulta(), c.Sentencia(), &leidos);
      ComprobarParte(parte, leidos, c.Consulta());
      // Locked to the commit: the same report saved by another call meanwhile is
      // committed before this insert meets its key, and answers as the stored one.
      // The counters are read as the lock finds them: the own number registers
      // against them, and the numbering reads and locks the series no more.
      lecturas.BloquearSerie(parte.GetSerie(), c.Consulta());
      if (Booleana(*objeto, "serie_definitiva"))
        RegistrarNumeroPropio(parte.GetSerie(), TClaseNumeracion::ParteFabricacion, parte.Datos().Numero, c.Sentencia(),
                              true);
      if (PideValidar(*objeto, false)) parte.CalcularTotales(c.Consulta());
      parte.Insertar(c.Sentencia());
      if (Booleana(*objeto, "VALIDAR_FABRICACIONES")) ValidarParte(c, parte);
      if (parte.GetRecargar() == 1) c.SetError("RECARGAR");
      punto.Liberar();
      numero.valor = parte.Datos().Numero;
      const std::string clave = ClaveParte(parte);
      TrasGuardar(c, "Guardado nuevo parte de fabricación con el número " + clave,
                  "Guardado nuevo parte de fabricación con número " + clave);
      return;
    } catch (const EIBError& e) {
      if (!EsClaveDuplicada(e, "PK_PARTEALM")) throw;
    }
  }
  // The savepoint is rolled back: only the stored report answers now.
  c.SetError("");
  c.SetPrefijoError("Error generando parte de fabricación: ");
  const std::string clave = ClaveParte(parte);
  if (!DocumentosGemelos(c.Consulta(), parte, parte.Datos().Numero).empty()) {
    numero.valor = parte.Datos().Numero;
    c.Log(TNivelLog::Sincronizacion,
          "Parte de fabricación ya existente con número " + clave + ". Se marcará como exportado en Tavenor.");
    return;
  }
  const std::string texto = "El parte de fabricación " + clave +
                            " no puede guardarse en Holvane ERP porque el número ya existe. Revise y cambie el "
                            "número en Tavenor y vuelva a exportarlo.";
  c.SetError(texto);
  c.Log(TNivelLog::Excepcion, texto);
}

// The stored report is locked before it is loaded, so that two updates of one
// report apply one after the other or the second fails at once.
void UpdateParteFabricacionJSON(TLlamada& c, TNumeroGuardado& numero, TObjetoEntrada objeto, std::int32_t modoSync) {
  TParteFabricacion parte;
  parte.GetSerie().Datos().Serie = StrToInt(claves_json::Requerida(*objeto, "serie_"));
  parte.Datos().Numero = StrToInt(claves_json::Requerida(*objeto, "documento_"));
  const std::string clave = ClaveParte(parte);
  if (parte.Bloquear(c.Consulta()) == 0) {
    const std::string texto =
        "El parte de fabricación " + clave + " no existe en Holvane ERP, no se puede actualizar.";
    c.SetError(texto);
    c.Log(TNivelLog::Sincronizacion, texto);
    return;
  }
  parte.ExigirLecturaCompleta();
  ComprobarSincronizacion(c, modoSync, parte.Datos().TimeUpdate, *objeto, kSincronizacionParte);
  if (modoSync == 2) {
    c.Log(TNivelLog::Sincronizacion, "Modo sincronización PREVALECER DATOS Tavenor");
    if (parte.Datos().Stock) {
      const std::string texto =
          "Parte de fabricación no sincronizado. Este parte está validado en Holvane ERP y no se puede modificar.";
      c.Log(TNivelLog::Error, texto);
      throw ESincronizacion(texto);
    }
  }
  const TAlbaranVenta& albaran = parte.GetAlbaran();
  if (albaran.GetSerie().Datos().Serie > 0 && albaran.Datos().Numero > 0)
    throw ESincronizacion(
        "Parte de fabricación no sincronizado. El parte está ALBARANADO en Holvane ERP. No se puede actualizar.");
  const bool validado = parte.Datos().Stock;
  if (validado) parte.DeshacerStock(c.Sentencia());
  JSONToParteFabricacion(*objeto, parte, c.Consulta(), c.Sentencia());
  if (PideValidar(*objeto, validado)) parte.CalcularTotales(c.Consulta());
  parte.Modificar(c.Sentencia());
  if (Booleana(*objeto, "VALIDAR_FABRICACIONES") || validado) ValidarParte(c, parte);
  numero.valor = parte.Datos().Numero;
  TrasGuardar(c, "Actualizado correctamente el parte de fabricación " + clave,
              "Actualizado el parte de fabricación con número " + clave);
}

}  // namespace

void RegistrarMetodosProduccion(TRegistroMetodos& r) {
  r.Registrar<GetProcesosFabricacionJSON>(
      "GetProcesosFabricacionJSON", {"JSONDatos"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando procesos de fabricación: "});
  r.Registrar<GetFormulasFabricacionJSON>(
      "GetFormulasFabricacionJSON", {"JSONDatos"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando fómulas de fabricacion: "});
  r.Registrar<GetPartesFabricacionJSON>(
      "GetPartesFabricacionJSON", {"JSONDatos"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando partes de fabricación: "});
  r.Registrar<GetFechasPartesFabricacionJSON>(
      "GetFechasPartesFabricacionJSON", {"JSONDatos"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando fechas de partes de fabricación: "});
  r.Registrar<GetValPropLinFabricacion>(
      "GetValPropLinFabricacion", {"JSONDatos"},
      {.acceso = TAcceso::Lectura,
       .errorLog = "Error exportando valores de propiedades de entrada de los partes de fabricación: "});
  r.Registrar<SaveParteFabricacionJSON>(
      "SaveParteFabricacionJSON", {"JSONParteFabricacion"},
      {.acceso = TAcceso::Escritura, .configAlmacen = true, .errorLog = "Error guardando parte de fabricación: "});
  r.Registrar<UpdateParteFabricacionJSON>(
      "UpdateParteFabricacionJSON", {"JSONParteFabricacion", "modo_sync"},
      {.acceso = TAcceso::Escritura, .errorLog = "Error actualizando parte de fabricación: "});
}
