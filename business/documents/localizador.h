// TLocalizador: a place where a hospitality point of sale serves (table LOCALIZADOR,
// text key LOCALIZADOR_ of 3): a table "M01"… (kind "MESA") or a bar place "B01"…
// ("BARRA"), its description, tariff and usual diners, and how it is drawn on the
// floor plan of its dining room (rectangle, caption font, picture, visibility,
// angle). Every sales and purchase document embeds one and uses its code, kind,
// diners and tariff; the rest serves the dining-room editor.
//
// The locator owns its font, picture and collection of documents; it points to
// its salon (TSalon) without owning it. FONT_STYLE holds one style: 0 bold,
// 1 italic, 2 underline, 3 strike-out (the last of them the font has; NULL none).
// SALON is written as the salon's number: NULL without a salon, and on update
// also for a salon numbered 0 or less. The code is stored upper-cased and the
// object takes the stored code back, so that the same object updates or deletes
// its row afterwards; updates, deletes and loads bind the code as it is.
//
// Limpiar keeps the code and the kind, so that NuevoCodigo can follow it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "business/documents/conjunto_docs_venta.h"
#include "platform/rtl/font.h"
#include "platform/rtl/picture.h"

class TSalon;

struct TDatosLocalizador {
  std::string Localizador;  // the code
  std::string Tipo;         // "MESA" or "BARRA"
  std::string DescLoc;
  std::string Tarifa = "1";
  std::int32_t NComensales = 0;
  std::int32_t PixelsLeft = 0, PixelsTop = 0, PixelsWidth = 0, PixelsHeight = 0;
  std::int32_t CodImagen = 0;  // row of IMAGENES_SALON
  TFuente Fuente{.Name = "Tahoma", .Color = clWindowText, .Size = 8, .Style = 0};
  bool LocVisible = true;
  std::int16_t LocAngle = 0;
};

class TLocalizador : public TObjetoDeclarado<TLocalizador, TDatosLocalizador> {
 public:
  static const TRegistro<TLocalizador>& Declaracion();

  TLocalizador();
  ~TLocalizador() override;

  void Limpiar() override;
  // LOCALIZADOR_ joined with its salon and picture; 0 leaves the object as it was.
  int Consultar(TIBQuery& query) override;
  // Stores the code upper-cased and takes the stored code back.
  int Insertar(TIBSQL& sql) override;
  int Eliminar(TIBSQL& sql) override;
  // The kind's letter and the first two-digit number from 01 that no stored place
  // of the kind has (codes of three characters ending in two digits) and no place
  // of the salon's list holds; empty text for a kind other than "MESA" or "BARRA".
  // Raises std::runtime_error when 01 to 99 are all taken. With the first spare
  // integer at 1, the generic numbering instead.
  TVariant NuevoCodigo(TIBQuery& query) override;

  // The description, or the code when it has none.
  std::string GetDescLoc() const;
  std::string GetDescripcion() const override { return GetDescLoc(); }
  // The picture code as decimal text.
  std::string GetDescripcionAux() const override { return std::to_string(Datos().CodImagen); }

  TSalon* GetSalon() const { return FSalon; }
  void SetSalon(TSalon* salon) { FSalon = salon; }
  TPicture& GetImagen() { return FImagen; }
  TConjuntoDocsVenta& GetDocumentos() { return FDocumentos; }

 protected:
  // The picture code from IMAGENLOC, and the salon's number, name and picture from
  // the row when a salon is set.
  void TrasLeer(TIBCustomStatement& dataset) override;

 private:
  TPicture FImagen;
  TConjuntoDocsVenta FDocumentos;
  TSalon* FSalon = nullptr;
};

// TSalon: a dining room, a plain record the floor-plan editor fills: its number
// (SALON_), name, picture code and its places, which it owns.
struct TDatosSalon {
  std::int32_t Salon = 0;
  std::string Nombre;
  std::int32_t CodImagen = 0;
};

class TSalon {
 public:
  TDatosSalon& Datos() { return FDatos; }
  const TDatosSalon& Datos() const { return FDatos; }
  TListaPropia<TLocalizador>& Localizadores() { return FLocalizadores; }
  const TListaPropia<TLocalizador>& Localizadores() const { return FLocalizadores; }

 private:
  TDatosSalon FDatos;
  TListaPropia<TLocalizador> FLocalizadores;
};
