// zuscene_bench: four comparisons, each printed side by side.
//
// 1. Items at a point: a scene of 1,000, 10,000 and 100,000 items (groups of ten over an area that grows
//    with the count) asked at the same pseudo-random points through the scene index and through a walk of
//    every item. Goal: at least 20x faster at 10,000 items, the cost growing clearly slower than the count.
// 2. A full repaint of a 600 x 450 scene of 500 skinned widgets carrying texts and images, against the same
//    drawing made with the painter alone (same calls, scene coordinates). Goal: within 1.25x.
// 3. 200 opacity animations running together on the driver's 16 ms timer: frames per second and the
//    driver's time per frame, once with the scene's repaints only queued and once with each one painted
//    (200 translucent items go through offscreen layers). Goal: 60 fps with the driver under 2 ms.
// 4. Re-layout of 1,000 anchored items after a parent resize, against setting the same geometries on
//    unanchored items. Goal: within 3x.

#include "zuanchors.h"
#include "zuanimation.h"
#include "zubackingstore.h"
#include "zudrawableitems.h"
#include "zugdiplus.h"
#include "zugraphicsitem.h"
#include "zugraphicsscene.h"
#include "zugraphicssceneindex.h"
#include "zugraphicsview.h"
#include "zupainter.h"
#include "zuwidgetitem.h"

#include "talvotest/benchclock.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

// Runs two pieces of work alternately, `runs` times each, and gives each one's best time in seconds.
// Alternating keeps a busy machine fair to both.
std::pair<double, double> best(const std::function<void()>& left, const std::function<void()>& right, int runs)
{
    // The 1e30 start values are larger than any real timing, so the first run of each side
    // replaces them. They come back unchanged if `runs` is 0.
    double t[2] = {1e30, 1e30};
    for (int run = 0; run < runs; ++run)
        for (int side = 0; side < 2; ++side)
        {
            // The call through std::function is inside the timing, but both sides pay for it
            // alike.
            const double start = talvotest::benchSeconds();
            (side ? right : left)();
            t[side] = std::min(t[side], talvotest::benchSeconds() - start);
        }
    return {t[0], t[1]};
}

// State of the pseudo-random sequence. itemsAtPoint resets it for each scene size, so the query
// points repeat from one run of the program to the next.
uint32_t g_seed = 12345;
uint32_t nextRandom()
{
    // A linear congruential step; the unsigned product wraps modulo 2^32 by definition. The low
    // bits of such a generator repeat after short periods, so the shift drops the lowest eight and
    // leaves a value from 0 to 16,777,215, well above the largest coordinate range asked for below
    // (10,000).
    g_seed = g_seed * 1103515245u + 12345u;
    return g_seed >> 8;
}

volatile long g_sink;

// ---- 1. items at a point -------------------------------------------------------------------------------

void itemsAtPoint()
{
    std::printf("items at a point (us per query)      index      walk   speed-up\n");
    for (int count : {1000, 10000, 100000})
    {
        ZuGraphicsScene scene;
        // Set before the first item is added: the groups are made with `new` and nothing in this
        // function deletes them.
        scene.setSceneFlag(ZuGraphicsScene::OwnsTopLevelItems, true);
        const int groups = count / 10;
        // Finds the smallest square grid that holds all groups: 100 groups give 10 columns, 1,000
        // give 32 (31 x 31 is only 961) and 10,000 give 100. The density of items therefore stays
        // about the same while the area grows.
        int columns = 1;
        while (columns * columns < groups)
            ++columns;
        for (int g = 0; g < groups; ++g)
        {
            ZuGraphicsItem* group = new ZuGraphicsItem(nullptr, &scene);
            // Groups lie edge to edge on a 100-unit raster. With 32 columns, group 33 is at column
            // 1, row 1, which is (100, 100).
            group->setGeometry(ZuRealRect((g % columns) * 100.0, (g / columns) * 100.0, 100, 100));
            // Nine children and their group make ten items, which is why `groups` is count / 10.
            for (int c = 0; c < 9; ++c)
            {
                ZuGraphicsItem* item = new ZuGraphicsItem(group);
                // Child positions are relative to the group. They step by 30, but sizes run from
                // 28 to 32 by 28 to 31, so some neighbours overlap: child 3 spans 5 to 36 and
                // child 4 starts at 35. A point can then hit more than one child. The farthest
                // edge is 96, inside the group's 100.
                item->setGeometry(ZuRealRect((c % 3) * 30.0 + 5, (c / 3) * 30.0 + 5, 28 + c % 5, 28 + c % 4));
                item->setZOrder(c % 3);
            }
        }
        // Rounded up so that a partly filled last row counts. 1,000 groups in 32 columns give 32
        // rows, the last with only 8 groups, so a few points can fall where there is no item.
        const int rows = (groups + columns - 1) / columns;
        // Larger scenes get fewer queries because the walk's cost per query grows with the item
        // count. The printed times are divided by this number, so the rows stay comparable.
        const int queries = count >= 100000 ? 100 : count >= 10000 ? 500 : 2000;
        // The points are made before the timing starts, so both sides use the same ones and
        // neither pays for the generator.
        std::vector<ZuRealPoint> points;
        g_seed = 777;
        for (int i = 0; i < queries; ++i)
            points.push_back(ZuRealPoint(nextRandom() % (columns * 100), nextRandom() % (rows * 100)));
        ZuGraphicsSceneIndex* index = scene.index();
        // Total hits of each side. Each run starts again from zero, because best() calls the work
        // several times, so after it they hold the last run's sums. Comparing them checks the
        // number of items found, not which items they were.
        long foundFast = 0, foundWalk = 0;
        {
            ZuItemList warm;
            // Stays outside best(), or the first timed run of the index side would carry the cost
            // of building.
            index->itemsAtPoint(warm, points[0], 1, 1, nullptr); // builds the grid once
        }
        const auto [fast, walk] = best(
            [&]
            {
                foundFast = 0;
                for (const ZuRealPoint& p : points)
                {
                    ZuItemList out;
                    index->itemsAtPoint(out, p, 1, 1, nullptr);
                    foundFast += out.count();
                }
            },
            [&]
            {
                foundWalk = 0;
                for (const ZuRealPoint& p : points)
                {
                    ZuItemList out;
                    // The class-qualified name switches off virtual dispatch, so the base class's
                    // version runs on the same index object. Without the qualifier this side would
                    // time the same call as the other one.
                    index->ZuGraphicsSceneIndex::itemsAtPoint(out, p, 1, 1, nullptr);
                    foundWalk += out.count();
                }
            },
            3);
        // `fast` and `walk` cover all queries of one run: 0.001 s for 500 queries prints as 2.00
        // us.
        std::printf("  %6d items                      %9.2f %9.2f %8.1fx%s\n", count, fast / queries * 1e6,
                    walk / queries * 1e6, walk / fast, foundFast == foundWalk ? "" : "  (answers differ!)");
    }
}

// ---- 2. full repaint ---------------------------------------------------------------------------------

const int kWidth = 600;
// The scene is filled exactly by the 500 widgets of the repaint test: 20 columns of 30 by 25 rows
// of 18.
const int kHeight = 450;

// What paintAlone needs to draw one widget without asking the scene. All rectangles are in scene
// coordinates, with the parents' offsets already added.
struct Cell
{
    // Right and bottom are inclusive: a widget 28 wide at x = 1 has left 1 and right 28.
    ZuIntRect skin;
    bool text;
    // The box of the text when `text` is set, otherwise that of the picture.
    ZuRealRect content;
    ZuString label;
};

void paintAlone(ZuPainter& p, const std::vector<Cell>& cells, const ZuImage& skin, const ZuImage& picture,
                const ZuFont& font)
{
    // What the scene's items do, written out: the nine-grid skin with its stretched centre, then the text or
    // the picture.
    const ZuIntRect margins(4, 4, 4, 4);
    const ZuIntSize size = skin.size();
    // Identity transform, so the cells' scene coordinates are used directly as pixels of the
    // store.
    p.setTransform(ZuTransform());
    for (const Cell& c : cells)
    {
        p.drawBorderImage(c.skin, skin, margins);
        // Both rectangles are inclusive. For the first cell the skin covers 1..28 by 1..16, so the
        // centre is 5..24 by 5..12. A skin image 20 pixels wide would give source columns 4..15,
        // hence the - 5.
        ZuIntRect centre(c.skin.left + 4, c.skin.top + 4, c.skin.right - 4, c.skin.bottom - 4);
        ZuIntRect source(4, 4, size.width - 5, size.height - 5);
        // The source gives up its last column only when the centre is scaled in that direction; at
        // equal width it is used whole. The second test keeps at least one column. The same goes
        // for rows below. This rule feeds the count of differing pixels in fullRepaint, so
        // changing it can change that count.
        if (centre.width() != source.width() && source.width() > 1)
            --source.right;
        if (centre.height() != source.height() && source.height() > 1)
            --source.bottom;
        p.drawImageRect(centre, skin, source);
        if (c.text)
            p.drawText(c.content, c.label, font);
        else
            p.drawImage(int(c.content.x), int(c.content.y), int(c.content.width), int(c.content.height), picture);
    }
}

void fullRepaint()
{
    const ZuImage skin = ZuImage::load(ZuUrl("zugui:button_normal.png"));
    const ZuImage picture = ZuImage::load(ZuUrl("zugui:checkbox_selected_normal.png"));
    // Checked before anything is built, since without both images the two sides have nothing
    // comparable to draw.
    if (skin.isNull() || picture.isNull())
    {
        std::printf("full repaint: theme images missing\n");
        return;
    }
    ZuFont font;
    font.setPixelSize(10);
    font.setColor(ZuColor(51, 51, 51));

    ZuGraphicsScene scene;
    scene.setSceneFlag(ZuGraphicsScene::OwnsTopLevelItems, true);
    ZuGraphicsItem* root = new ZuGraphicsItem(nullptr, &scene);
    root->setGeometry(ZuRealRect(0, 0, kWidth, kHeight));
    // The root only carries the widgets; paintAlone draws nothing for it either.
    root->setItemFlags(ZuGraphicsItem::ItemHasNoContent, true);
    std::vector<Cell> cells;
    for (int i = 0; i < 500; ++i)
    {
        // Cell 47 is in column 7 of row 2, so x = 210 and y = 36.
        const int x = (i % 20) * 30, y = (i / 20) * 18;
        ZuWidgetItem* widget = new ZuWidgetItem(root);
        widget->setGeometry(ZuRealRect(x + 1, y + 1, 28, 16));
        // Must equal the margins in paintAlone, or the two sides would cut the skin differently.
        widget->background()->setMargins(ZuIntRect(4, 4, 4, 4));
        widget->background()->setLayerImage(0, skin);
        Cell cell;
        // The widget's 28 x 16 rectangle written with inclusive edges, hence + 28 and + 16 and not
        // + 29 and + 17.
        cell.skin = ZuIntRect(x + 1, y + 1, x + 28, y + 16);
        cell.text = i % 2 == 0;
        cell.label = ZuString::number(i);
        if (cell.text)
        {
            ZuGraphicsSimpleTextItem* text = new ZuGraphicsSimpleTextItem(widget);
            text->setFont(font);
            text->setText(cell.label);
            text->setPosition(3, 1);
            // Read after font, text and position are set, because the rectangle depends on them.
            cell.content = text->sceneRect();
        }
        else
        {
            ZuGraphicsPixmapItem* image = new ZuGraphicsPixmapItem(widget);
            image->setImage(picture);
            image->setGeometry(ZuRealRect(8, 2, 12, 12));
            // Widget 1 is at (31, 1) and its picture at (8, 2) inside it, so this gives (39, 3),
            // 12 x 12. The values are whole numbers, so the int casts in paintAlone lose nothing.
            cell.content = image->sceneRect();
        }
        cells.push_back(cell);
    }

    // Each side has its own store of the same size, so that the results can be compared pixel by
    // pixel afterwards.
    ZuBackingStore sceneStore, aloneStore;
    sceneStore.resize(kWidth, kHeight);
    aloneStore.resize(kWidth, kHeight);
    const ZuRealRect all(0, 0, kWidth, kHeight);
    auto paintScene = [&]
    {
        // The inner block destroys the painter before end() is called on the store it draws to.
        // paintPainter and paintPending keep the same order.
        sceneStore.begin();
        {
            ZuPainter p(&sceneStore);
            scene.drawItems(&p, nullptr, all);
        }
        sceneStore.end();
    };
    auto paintPainter = [&]
    {
        aloneStore.begin();
        {
            ZuPainter p(&aloneStore);
            paintAlone(p, cells, skin, picture, font);
        }
        aloneStore.end();
    };
    // One untimed pass of each side keeps first-use costs out of the timed runs.
    paintScene();
    paintPainter();
    const auto [withScene, alone] = best(paintScene, paintPainter, 15);
    // GDI may hold drawing calls back in a batch for the thread. They have to be finished before
    // the pixels are read directly from memory.
    GdiFlush();
    long differing = 0;
    // Each comparison adds 0 or 1, so the result is between 0 and 270,000.
    for (int i = 0; i < kWidth * kHeight; ++i)
        differing += sceneStore.pixels()[i] != aloneStore.pixels()[i];
    std::printf("full repaint of 500 skinned widgets (ms)   scene   painter alone   ratio\n");
    std::printf("  600 x 450, 250 texts, 250 images      %9.2f %11.2f %10.2fx   (%ld pixels differ)\n",
                withScene * 1e3, alone * 1e3, withScene / alone, differing);
}

// ---- 3. animations -----------------------------------------------------------------------------------

struct ColorRect : ZuGraphicsRectItem
{
    explicit ColorRect(ZuGraphicsItem* parent) : ZuGraphicsRectItem(parent) { m_color = ZuColor(45, 140, 240); }
};

// paintPending receives only the view and a rectangle, so its other inputs are globals. This one
// points to the local store of the animations() call in progress, and each call sets it anew.
ZuBackingStore* g_frameStore;
// Seconds spent painting since the measuring loop began. The loop subtracts its growth from the
// time of a dispatch.
double g_paintTime;

bool g_paintFrames;

// The view's invalidate hook. With painting off it returns at once, so repaints stay queued; with
// painting on it draws the view's whole pending area at once, whatever rectangle it was handed.
void paintPending(ZuGraphicsView* view, const ZuIntRect&)
{
    if (!g_paintFrames)
        return;
    const double start = talvotest::benchSeconds();
    g_frameStore->begin();
    {
        ZuPainter p(g_frameStore);
        view->drawViewPort(&p, ZuRealRect::fromIntRect(view->pendingUpdateRect()));
    }
    g_frameStore->end();
    g_paintTime += talvotest::benchSeconds() - start;
}

void animations(bool paint)
{
    g_paintFrames = paint;
    ZuGraphicsScene scene;
    scene.setSceneFlag(ZuGraphicsScene::OwnsTopLevelItems, true);
    ZuGraphicsView view(&scene, nullptr, nullptr);
    view.setVisibleSceneRect(ZuRealRect(0, 0, kWidth, kHeight));
    view.setViewportRect(ZuRealRect(0, 0, kWidth, kHeight));
    view.setInvalidateHook(&paintPending);
    ZuBackingStore store;
    store.resize(kWidth, kHeight);
    // Must be set before the first item is added, because from then on an invalidation may call
    // the hook, which uses this pointer.
    g_frameStore = &store;
    ZuGraphicsItem* root = new ZuGraphicsItem(nullptr, &scene);
    root->setGeometry(ZuRealRect(0, 0, kWidth, kHeight));
    root->setItemFlags(ZuGraphicsItem::ItemHasNoContent, true);
    std::vector<ZuGraphicsItem*> items;
    std::vector<ZuPropertyAnimation*> running;
    for (int i = 0; i < 200; ++i)
    {
        ZuGraphicsItem* item = new ColorRect(root);
        // 20 columns by 10 rows of 30 x 45 cells. At 26 x 40 the rectangles leave gaps and never
        // overlap.
        item->setGeometry(ZuRealRect((i % 20) * 30.0, (i / 20) * 45.0, 26, 40));
        ZuPropertyAnimation* a = new ZuPropertyAnimation();
        a->setTargetObject(item);
        a->setPropertyName(ZuString("opacity"));
        // Start values run from 0.20 to 0.24, so the items do not all share one opacity.
        a->setStartValue(ZuVariant(0.2 + (i % 5) * 0.01));
        a->setEndValue(ZuVariant(1.0));
        a->setEasingCurve(ZuEasingCurve(i % 7));
        // Durations from 700 to 899 ms let the loops drift apart, so the restarts do not all fall
        // on the same frame.
        a->setDuration(700 + i);
        // Repeats without end. The longest duration is 899 ms and the measurement lasts 2 s, so
        // single passes would be over before the loop below is.
        a->setLoopCount(-1);
        a->start();
        items.push_back(item);
        running.push_back(a);
    }
    // Frames are the driver's ticks: a dispatched timer message after which the first item has moved on.
    // The time spent dispatching those messages is the driver's.
    const double start = talvotest::benchSeconds();
    const double length = 2.0;
    int frames = 0;
    double driverTime = 0;
    double last = items[0]->opacity();
    g_paintTime = 0;
    while (talvotest::benchSeconds() - start < length)
    {
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            // Nothing is waiting, so the thread sleeps until a message arrives instead of
            // spinning. The 5 ms limit brings it back to check the length even if no timer ever
            // fires.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            continue;
        }
        const double before = talvotest::benchSeconds();
        // Painting happens inside DispatchMessageW, through the hook. If a dispatch takes 3 ms and
        // g_paintTime grows by 1.8 ms meanwhile, 1.2 ms are counted for the driver.
        const double paintBefore = g_paintTime;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // Exact comparison is right here, as `last` is an earlier result of the same getter. Timer
        // messages that leave the first item's opacity unchanged count neither as frames nor as
        // driver time.
        if (msg.message == WM_TIMER && items[0]->opacity() != last)
        {
            last = items[0]->opacity();
            ++frames;
            driverTime += talvotest::benchSeconds() - before - (g_paintTime - paintBefore);
        }
    }
    // Taken before the clean-up, and used for the frame rate instead of `length`, because the last
    // wait or dispatch can run past the 2 s.
    const double elapsed = talvotest::benchSeconds() - start;
    // The animations are deleted while the items they target still exist; the scene is a local and
    // lives until the function returns.
    for (ZuPropertyAnimation* a : running)
        delete a;
    // Also protects the divisions by `frames` below.
    if (frames == 0)
    {
        std::printf("animations: the driver never ticked (no display for timers?)\n");
        return;
    }
    if (!paint)
        std::printf("200 property animations on the driver   frames/s   driver ms/frame   share of 16.7 ms   paint ms/frame\n");
    // The share sets the driver's time against one frame at 60 fps: 0.5 ms of 16.7 ms prints as
    // 3.0%.
    std::printf("  %-36s %9.1f %15.3f %16.1f%% %14.3f\n",
                paint ? "the same, every repaint painted" : "opacity, 7 easings, looping", frames / elapsed,
                driverTime / frames * 1e3, driverTime / frames / (1.0 / 60) * 100, g_paintTime / frames * 1e3);
}

// ---- 4. re-layout --------------------------------------------------------------------------------------

void relayout()
{
    // Neither parent is given a scene or a view, so the timing is about geometry and not about
    // painting.
    ZuGraphicsItem anchoredParent, plainParent;
    anchoredParent.setGeometry(ZuRealRect(0, 0, 600, 450));
    plainParent.setGeometry(ZuRealRect(0, 0, 600, 450));
    std::vector<ZuGraphicsItem*> anchored, plain;
    for (int i = 0; i < 1000; ++i)
    {
        ZuGraphicsItem* item = new ZuGraphicsItem(&anchoredParent);
        item->setGeometry(ZuRealRect(0, 0, 40, 20));
        ZuAnchors* a = item->anchors();
        switch (i % 4)
        {
        case 0: // stretched between the parent's sides (margins first: each later one would lay out again)
            // With i = 104 the margins are 4, 14 and 104: in a parent 640 wide the item runs from
            // 4 to 626. There is no bottom anchor, so the height stays 20.
            a->setLeftMargin(i % 50);
            a->setRightMargin(i % 30);
            a->setTopMargin(i % 400);
            a->setLeft(ZuAnchorLine(&anchoredParent, ZuAnchors::AnchorLeft));
            a->setRight(ZuAnchorLine(&anchoredParent, ZuAnchors::AnchorRight));
            a->setTop(ZuAnchorLine(&anchoredParent, ZuAnchors::AnchorTop));
            break;
        case 1: // kept at the bottom-right corner
            // With i = 61 the margins are 61 and 1: in the 640 x 480 parent the right edge is at
            // 579 and the bottom edge at 479.
            a->setRightMargin(i % 80);
            a->setBottomMargin(i % 60);
            a->setRight(ZuAnchorLine(&anchoredParent, ZuAnchors::AnchorRight));
            a->setBottom(ZuAnchorLine(&anchoredParent, ZuAnchors::AnchorBottom));
            break;
        case 2: // centred
            // The size stays 40 x 20, so the item moves between (300, 230) in the larger parent
            // and (280, 215) in the smaller one.
            a->setCenterIn(&anchoredParent);
            break;
        default: // filling, with margins
            a->setFill(&anchoredParent);
            a->setMargins(i % 40);
            break;
        }
        anchored.push_back(item);
        // The twin has the same index in `plain` as its partner in `anchored`; the recorded
        // geometries and the final check rely on that.
        ZuGraphicsItem* twin = new ZuGraphicsItem(&plainParent);
        twin->setGeometry(ZuRealRect(0, 0, 40, 20));
        plain.push_back(twin);
    }
    const ZuRealRect sizes[2] = {ZuRealRect(0, 0, 640, 480), ZuRealRect(0, 0, 600, 450)};
    // The rectangles the anchors produce for each parent size. The direct side sets exactly these,
    // so both sides end with the same geometry.
    std::vector<ZuRealRect> geometries[2];
    for (int s = 0; s < 2; ++s)
    {
        // The children's rectangles are read right after this call, so the layout has to be done
        // by the time it returns.
        anchoredParent.setGeometry(sizes[s]);
        for (ZuGraphicsItem* item : anchored)
            geometries[s].push_back(item->rectInParent());
    }
    const int resizes = 20;
    const auto [throughAnchors, direct] = best(
        [&]
        {
            // Each step changes the size. The recording loop and every run end on sizes[1] (20 is
            // even), and the next run starts with sizes[0]. An odd number of resizes would make a
            // run begin with the size already set.
            for (int r = 0; r < resizes; ++r)
                anchoredParent.setGeometry(sizes[r % 2]);
        },
        [&]
        {
            for (int r = 0; r < resizes; ++r)
            {
                // The plain parent is resized too, so both sides pay for that call and the
                // difference is the children's layout.
                plainParent.setGeometry(sizes[r % 2]);
                // A reference, so that no copy of 1,000 rectangles gets into the timing.
                const std::vector<ZuRealRect>& g = geometries[r % 2];
                for (size_t i = 0; i < plain.size(); ++i)
                    plain[i]->setGeometry(g[i]);
            }
        },
        7);
    // Both sides have finished on the 600 x 450 size, so each pair of twins must have equal
    // rectangles.
    long mismatches = 0;
    for (size_t i = 0; i < anchored.size(); ++i)
        mismatches += !(anchored[i]->rectInParent() == plain[i]->rectInParent());
    std::printf("re-layout of 1,000 anchored items (ms per resize)   anchors   direct   ratio\n");
    std::printf("  600 x 450 <-> 640 x 480                       %9.3f %8.3f %7.2fx%s\n",
                throughAnchors / resizes * 1e3, direct / resizes * 1e3, throughAnchors / direct,
                mismatches ? "  (geometries differ!)" : "");
}

} // namespace

int main()
{
    // Comes before any image, font or painter is made. The matching shutdown is called after the
    // last benchmark has returned, when their local objects are gone.
    if (!zuGdiplusStartup())
    {
        std::printf("zuscene_bench: GDI+ did not start\n");
        return 1;
    }
    itemsAtPoint();
    fullRepaint();
    // The run without painting goes first because it prints the table's heading; the painted run
    // adds only its row.
    animations(false);
    animations(true);
    relayout();
    zuGdiplusShutdown();
    return 0;
}
