// The item models over the data sets: tree shape, order, resets, the filter
// proxy and the current-record model, each run through Qt's model tester.
#include "model/DataSet.h"
#include "widgets/ConditionFilterProxy.h"
#include "widgets/DataSetModel.h"
#include "widgets/DataSetView.h"
#include "widgets/RecordModel.h"

#include <QAbstractItemModelTester>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace k4::test {
namespace {

using gui::ConditionFilterProxy;
using gui::DataSetModel;
using gui::FilterCondition;

// Runs Qt's model tester on a model for as long as it lives; every complaint
// fails the test.
class ModelTester {
public:
    explicit ModelTester(QAbstractItemModel* model)
    {
        // The count is static because the message handler is a plain function with no object to
        // reach; each new tester starts it at zero.
        complaints_ = 0;
        previous_ = qInstallMessageHandler(&ModelTester::Handle);
        tester_ =
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelTester()
    {
        // The tester is destroyed before the handler is put back, so anything it reports while
        // being torn down is still counted.
        tester_.reset();
        qInstallMessageHandler(previous_);
        EXPECT_EQ(complaints_, 0) << "the model tester complained";
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Debug messages are ignored; any other message in the model tester's category is counted
        // and fails the test at once.
        if (type != QtDebugMsg && QByteArray(context.category ? context.category : "") == "qt.modeltest") {
            ++complaints_;
            ADD_FAILURE() << message.toStdString();
        }
    }
    static inline int complaints_ = 0;
    QtMessageHandler previous_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

class DataSetModelTest : public ::testing::Test {
protected:
    // Inserts one record and sets all four fields; when defaults to 0, an unset date.
    void Add(const std::string& group, const std::string& name, int result, TDateTime when = 0)
    {
        data.Insert();
        data.SetField("Group", group);
        data.SetField("Name", name);
        data.SetField("Result", int32_t{result});
        data.SetField("When", when);
    }
    // Children's texts of a column below a parent, in view order.
    static std::vector<std::string> Texts(const QAbstractItemModel& model, const QModelIndex& parent, int column)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < model.rowCount(parent); ++row)
            texts.push_back(model.index(row, column, parent).data().toString().toStdString());
        return texts;
    }

    // Four fields: the first two are strings and the last two an integer and a date, in that
    // order, which the field numbers used below refer to.
    DataSet data{"cdsTest",
                 {{"Group", FieldType::String, 20},
                  {"Name", FieldType::String, 50},
                  {"Result", FieldType::Integer},
                  {"When", FieldType::DateTime}}};
};

TEST_F(DataSetModelTest, FlatModelListsRowsInDataSetOrderOrSorted)
{
    Add("g", "b", 1);
    Add("g", "c", 2);
    Add("g", "a", 3);
    DataSetModel unsorted(data, {{"Name", "Result"}});
    DataSetModel sorted(data, {{"Name", "Result"}, {}, {}, "Name"});
    ModelTester tester1(&unsorted);
    ModelTester tester2(&sorted);

    // With no sort field the model keeps the data set's order, where each inserted row stands
    // before the earlier ones: a, then c, then b.
    EXPECT_EQ(Texts(unsorted, {}, 0), (std::vector<std::string>{"a", "c", "b"})); // the last added stands first
    EXPECT_EQ(Texts(sorted, {}, 0), (std::vector<std::string>{"a", "b", "c"}));
    // EditRole gives the stored integer, not its display text.
    EXPECT_EQ(sorted.index(0, 1).data(Qt::EditRole), QVariant(3));
    EXPECT_FALSE(sorted.hasChildren(sorted.index(0, 0)));
}

TEST_F(DataSetModelTest, GroupsAscendWithChildrenSortedStablyEitherWay)
{
    Add("B", "x", 1);
    Add("a", "y", 1);
    Add("A", "y", 1);
    Add("B", "m", 2);
    Add("B", "x", 3); // ties with the first row: the data set's order decides
    for (const auto order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        // The sort order applies to the rows inside each group; the group rows themselves ascend
        // either way.
        DataSetModel model(data, {{"", "Name", "Result"}, {}, {"Group"}, "Name", order});
        ModelTester tester(&model);
        ASSERT_EQ(Texts(model, {}, 0), (std::vector<std::string>{"A", "a", "B"}));
        // With A, a and B as the top rows, index 2 is group B, which holds no data row of its own.
        const QModelIndex groupB = model.index(2, 0);
        EXPECT_TRUE(groupB.data(gui::GroupRowRole).toBool());
        EXPECT_EQ(model.DataRow(groupB), -1);
        const std::vector<std::string> names = Texts(model, groupB, 1);
        const std::vector<std::string> results = Texts(model, groupB, 2);
        if (order == Qt::AscendingOrder) {
            EXPECT_EQ(names, (std::vector<std::string>{"m", "x", "x"}));
            // The two x rows tie on Name; the data set's own order, which puts the later row with
            // result 3 first, decides between them in both directions.
            EXPECT_EQ(results, (std::vector<std::string>{"2", "3", "1"}));
        } else {
            EXPECT_EQ(names, (std::vector<std::string>{"x", "x", "m"}));
            EXPECT_EQ(results, (std::vector<std::string>{"3", "1", "2"}));
        }
    }
}

TEST_F(DataSetModelTest, NestedGroupsMapEveryDataRowBothWays)
{
    Add("P1", "Flu", 0);
    Add("P2", "QOF", 1);
    Add("P1", "QOF", 2);
    Add("P1", "Flu", 1);
    DataSetModel model(data, {{"", "Result"}, {}, {"Group", "Name"}, "Result", Qt::DescendingOrder});
    ModelTester tester(&model);

    // Grouping by Group then Name gives the top groups P1 and P2, plus one group for each name
    // found under them.
    ASSERT_EQ(model.GroupRows().size(), 5u); // P1, P1/Flu, P1/QOF, P2, P2/QOF
    const QModelIndex flu = model.index(0, 0, model.index(0, 0));
    EXPECT_EQ(flu.data().toString(), "Flu");
    EXPECT_EQ(Texts(model, flu, 1), (std::vector<std::string>{"1", "0"}));
    for (int row = 0; row < data.RecordCount(); ++row) {
        // Each data row is mapped to a view index and back; three parents up, above its name group
        // and its top group, is the root.
        const QModelIndex index = model.IndexOfDataRow(row, 1);
        EXPECT_EQ(model.DataRow(index), row);
        EXPECT_EQ(index.data().toString().toStdString(), data.Text(row, 2));
        EXPECT_EQ(index.parent().parent().parent(), QModelIndex());
    }
}

TEST_F(DataSetModelTest, RefillWhileFrozenResetsOnceAndFieldChangesUpdateInPlace)
{
    Add("g", "a", 1);
    DataSetModel model(data, {{"", "Name", "Result"}, {}, {"Group"}, "Name"});
    ModelTester tester(&model);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // While controls are disabled, emptying the data set and filling it again sends no reset;
    // re-enabling sends a single one.
    data.DisableControls();
    data.EmptyDataSet();
    for (int i = 0; i < 50; ++i)
        Add(i % 2 ? "odd" : "even", "n" + std::to_string(i), i);
    EXPECT_EQ(resets.count(), 0);
    data.EnableControls();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(Texts(model, {}, 0), (std::vector<std::string>{"even", "odd"}));

    // Result is shown but does not decide the tree's shape, so only that one cell is reported as
    // changed.
    data.SetRowField(3, 2, int32_t{99}); // Result: shown, not part of the layout
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>(), model.IndexOfDataRow(3, 2));

    // Changing Group moves the row into a new group, which needs a reset that rebuilds the tree.
    data.SetRowField(3, 0, std::string("new")); // Group: the tree changes
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(Texts(model, {}, 0), (std::vector<std::string>{"even", "new", "odd"}));
}

// Expanding skips the layout while every group is still open; a group the
// user closed, or a refill, must still be opened.
TEST_F(DataSetModelTest, ExpandingOpensClosedGroupsAndEveryGroupOfARefill)
{
    Add("a", "x", 1);
    Add("b", "y", 2);
    QTreeView view;
    // Binding the view to the model expands every group and spans each group row's first column.
    gui::DataSetView binding(&view, new DataSetModel(data, {{"", "Name"}, {}, {"Group"}}, &view));
    const auto groups = [&view] {
        return std::vector<QModelIndex>{view.model()->index(0, 0), view.model()->index(1, 0)};
    };
    for (const QModelIndex& group : groups())
        EXPECT_TRUE(view.isExpanded(group));

    // A group the user collapsed is opened again by ExpandGroups.
    view.collapse(groups()[1]);
    binding.ExpandGroups();
    EXPECT_TRUE(view.isExpanded(groups()[1]));
    EXPECT_TRUE(view.isFirstColumnSpanned(1, {}));

    // A refill adds a group, and it too comes up expanded and spanned.
    data.DisableControls();
    Add("c", "z", 0);
    data.EnableControls();
    ASSERT_EQ(view.model()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(view.isExpanded(view.model()->index(row, 0))) << row;
        EXPECT_TRUE(view.isFirstColumnSpanned(row, {})) << row;
    }
}

TEST_F(DataSetModelTest, CellsShowTextFormsAndNothingForAnUnsetDate)
{
    Add("g", "a", 7, EncodeDateTime(2024, 3, 1, 9, 30));
    Add("g", "b", -1, 0);
    DataSetModel model(data, {{"Name", "When", ""}, {"Name", "When", ""}});
    ModelTester tester(&model);
    // The last-added row stands first, so the dated record is row 1 and shows its date through
    // DateTimeToStr.
    EXPECT_EQ(model.index(1, 1).data().toString().toStdString(), DateTimeToStr(EncodeDateTime(2024, 3, 1, 9, 30)));
    // A date of 0 counts as unset and shows as empty text.
    EXPECT_EQ(model.index(0, 1).data().toString(), "");
    EXPECT_FALSE(model.index(0, 2).data().isValid()); // a column bound to no field
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "When");
    EXPECT_EQ(model.ColumnOf("When"), 1);
    // A field the model does not show has no column and gives -1.
    EXPECT_EQ(model.ColumnOf("Result"), -1);
}

TEST_F(DataSetModelTest, SummaryFilterKeepsOneConditionAndOnlyRowsAboveIt)
{
    for (int result : {0, 1, 2, -1, 2})
        Add("g", "r" + std::to_string(result), result);
    // The row left unset must be filtered out along with the results of 0 and below.
    data.Insert(); // a row whose result was never set
    DataSetModel model(data, {{"Name", "Result"}, {}, {}, "Name"});
    ConditionFilterProxy filter;
    filter.setSourceModel(&model);
    ModelTester tester(&filter);

    for (int run = 0; run < 3; ++run)
        filter.ResetToSingleCondition(1, 0);
    EXPECT_EQ(filter.ConditionCount(), 1);
    ASSERT_EQ(filter.rowCount(), 3);
    for (int row = 0; row < filter.rowCount(); ++row)
        EXPECT_GT(filter.index(row, 1).data(Qt::EditRole).toInt(), 0);

    // The name column can also be matched exactly, leaving the single r-1 row.
    filter.ResetToSingleCondition(0, QString("r-1"), FilterCondition::Comparison::Equal);
    EXPECT_EQ(filter.ConditionCount(), 1);
    ASSERT_EQ(filter.rowCount(), 1);
    EXPECT_EQ(filter.index(0, 1).data(Qt::EditRole), QVariant(-1));
}

TEST_F(DataSetModelTest, RecordModelShowsTheCurrentRowOrNothing)
{
    // One model row per field: column 0 holds the caption and column 1 the current record's value;
    // Result is shown through the lamp pictures.
    gui::RecordModel record(data, {{"Name", "Name"}, {"When", "When"}, {"Result", "Result", &gui::LedPictures()}});
    ModelTester tester(&record);
    QSignalSpy changed(&record, &gui::RecordModel::RecordChanged);
    ASSERT_EQ(record.rowCount(), 3);
    EXPECT_EQ(record.index(0, 0).data().toString(), "Name");
    // With no record the value column is empty.
    EXPECT_EQ(record.index(0, 1).data().toString(), "");

    Add("g", "first", 1);
    Add("g", "second", 2);
    // After the two inserts the current record is the last added, second.
    EXPECT_EQ(record.index(0, 1).data().toString(), "second");
    EXPECT_EQ(record.index(1, 1).data().toString(), "");        // an unset date
    EXPECT_EQ(record.index(2, 1).data().toString(), "Problem"); // a picture's description, not 2
    data.SetCurrentRow(1);
    EXPECT_EQ(record.index(0, 1).data().toString(), "first");
    // Text gives the stored value, not the picture's description.
    EXPECT_EQ(record.Text("Result"), "1");
    EXPECT_GT(changed.count(), 0);

    // Emptying the data set leaves no current record, so every value goes back to empty.
    data.EmptyDataSet();
    EXPECT_EQ(record.index(0, 1).data().toString(), "");
    EXPECT_EQ(record.Text("Name"), "");
}

} // namespace
} // namespace k4::test
