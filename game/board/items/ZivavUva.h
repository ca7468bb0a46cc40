// The ZivavUva: a coloured creature piece that matches like a plain piece but is never burst;
// it eats the pieces of its matches and, once full, is tapped and dropped onto another cell.
#pragma once

#include <functional>

#include "game/board/Item.h"

class ZivavUva : public Item {
public:
    static inline ZivavUva* m_BrustZivavUva = nullptr;  // the selected ZivavUva
    static inline bool ZivavUva_Fly = false;            // a ZivavUva is flying
    int m_EatCnt = 0;
    bool animplay = true;

    bool m_IsFull() const { return m_EatCnt > 10; }

    void Init(Board* board, ItemType type, ColorType color) override;
    void Copy(Item* item) override;
    void Copy(int eatcnt);
    // Never burst (its template marks it not burstable); reached anyway, it completes a frame
    // later so that the cell does not stay busy.
    void Brust(Action Complete) override;
    void SetSprite(int index) override;
    void EatCount() { ++m_EatCnt; }
    void SetFullSprite();
    void FullCheck();
    void OnDestroy() override;

    // The drop onto `bd`, asked by the release of a touch in the ZivavUvaDrop touch state.
    // Returns whether a flight started.
    static bool ZivavUvaDrop(Board* bd);

protected:
    void TouchRelease() override;
};
